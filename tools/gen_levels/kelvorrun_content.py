#!/usr/bin/env python3
"""Writes the lance-duel runner's runner template and its six level templates into assets/kelvorrun/prefabs.

Run from anywhere: python3 tools/gen_levels/kelvorrun_content.py
A level is a course along +z: road pieces (top at y = 0, layer "road"), pole piles, loose poles, gaps with a
bridge trigger on their far side, enemy placeholders, magma pools on the road, a lava sea under the whole
course, and the final stage whose "wall" the controller copies 100 times, 10 units apart.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from jsonfmt import dumps  # noqa: E402
from ui_nodes import canvas_components, rect, stretch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PREFABS = os.path.join(HERE, "..", "..", "assets", "kelvorrun", "prefabs")


def write(name, obj):
    with open(os.path.join(PREFABS, name + ".json"), "w") as f:
        f.write(dumps(obj) + "\n")


def r(x):
    return round(x, 3)


# ---- the runner ---------------------------------------------------------------------------------------

def runner():
    grip = [0.28, 1.0, 0.4]
    # The shared humanoid, its head renamed to the name the runner looks up and its shapes in the runner's
    # colours; the IK rig and the hand targets are added to it.
    mat = "kelvorrun/materials/"
    character = {
        "template": "characters/humanoid", "name": "character",
        "overrides": [
            {"path": "hips/spine/spine2/head/head_mesh", "name": "Stickman_heads_sphere",
             "components": {"MeshRenderer": {"materials": [mat + "skin"]}}}],
        "components": [
            {"type": "FullBodyIK",
             "rightHandEffector": {"bone": "./hips/spine/spine2/upper_arm_r/lower_arm_r/hand_r",
                                   "target": "./right_hand_target", "positionWeight": 1, "rotationWeight": 1},
             "leftHandEffector": {"positionWeight": 1, "rotationWeight": 1}}],
        "children": [
            {"name": "right_arm_target", "position": grip},
            {"name": "right_arm_target_1", "position": [0.32, 1.3, 0.2]},
            {"name": "right_hand_target", "position": grip}]}
    return {"name": "runner", "layer": "person", "components": [
        {"type": "RigidBody", "mass": 60, "constraints": "FreezeRotation",
         "collisionDetectionMode": "ContinuousDynamic"},
        {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8},
        {"type": "AnimatorUpdate", "animator": "./character", "rigidbody": ".", "groundLayer": 256},
        {"type": "KelvorRunner", "materials": ["kelvorrun/materials/pole_player",
                                               "kelvorrun/materials/pole_enemy",
                                               "kelvorrun/materials/head_dead"]}],
        "children": [{"name": "kelvor_parent", "position": grip}, character]}


# ---- levels -------------------------------------------------------------------------------------------

class Course:
    """Builds one level template; z grows along the course."""

    def __init__(self, name, width=4.0):
        self.name = name
        self.width = width
        self.children = []
        self.counts = {}
        self.road_from = -6.0
        self.end = 0.0

    def _name(self, kind):
        n = self.counts.get(kind, 0)
        self.counts[kind] = n + 1
        return "%s_%d" % (kind, n)

    def road(self, z0, z1, x0=None, x1=None):
        x0 = -self.width / 2 if x0 is None else x0
        x1 = self.width / 2 if x1 is None else x1
        self.children.append({"template": "kelvorrun/prefabs/road", "name": self._name("road"),
                              "position": [r((x0 + x1) / 2), -1, r((z0 + z1) / 2)],
                              "scale": [r(x1 - x0), 2, r(z1 - z0)]})
        self.end = max(self.end, z1)

    def run_to(self, z):
        """Road from where the last piece ended."""
        self.road(self.road_from, z)
        self.road_from = z

    def gap(self, length, width=None):
        """A gap of `length` after the current road; the bridge trigger's near face is the far side."""
        a = self.road_from
        b = a + length
        w = self.width if width is None else width
        self.children.append({"template": "kelvorrun/prefabs/bridge_trigger", "name": self._name("bridge"),
                              "position": [0, -0.05, r(b + 0.5)], "scale": [w, 2.6, 1]})
        self.road_from = b

    def pile(self, z, x=0.0, poles=5):
        node = {"template": "kelvorrun/prefabs/pole_pile", "name": self._name("pile"), "position": [x, 0, z]}
        if poles != 5:
            node["overrides"] = [{"path": "", "components": {"PolePile": {"poleNumber": poles}}},
                                 {"path": "label/title", "components": {"Text": {"text": "+%d" % poles}}}]
        self.children.append(node)

    def poles(self, z, count, x=0.0, step=1.0, dx=0.0):
        """A row of loose poles lying across the road at hand height; they are picked up, not stood on."""
        for i in range(count):
            self.children.append({"template": "kelvorrun/prefabs/loose_pole", "name": "pole",
                                  "position": [r(x + dx * i), 0.9, r(z + step * i)]})

    def enemy(self, z, x=0.0, max_poles=10):
        self.children.append({"name": self._name("enemy"), "position": [x, 0, z], "rotation": [0, 180, 0],
                              "components": [{"type": "OneEnemyCreator", "maxPoleCount": max_poles}]})

    def magma(self, z0, z1, x0, x1):
        """A magma pool lying on the road."""
        self.children.append({"template": "kelvorrun/prefabs/death_area", "name": self._name("magma"),
                              "position": [r((x0 + x1) / 2), 0.05, r((z0 + z1) / 2)],
                              "scale": [r(x1 - x0), 0.1, r(z1 - z0)]})

    def finish(self, z, wall_at=12.0):
        """The final stage: a wide road for the 100 walls, and the wall template itself."""
        self.run_to(z)
        length = wall_at + 100 * 10 + 30
        stage = {"name": "final_stage", "position": [0, 0, z], "children": [
            {"template": "kelvorrun/prefabs/road", "name": "road", "position": [0, -1, r(length / 2)],
             "scale": [5.2, 2, length]},
            {"template": "kelvorrun/prefabs/finish_line", "name": "finish_line", "position": [0, 0, 1]},
            {"template": "kelvorrun/prefabs/bonus_wall", "name": "wall", "position": [0, 0, wall_at]}]}
        self.children.append(stage)
        self.end = z + length

    def build(self):
        length = self.end + 40
        sea = {"template": "kelvorrun/prefabs/death_area", "name": "lava_sea",
               "position": [0, -9, r(length / 2 - 20)], "scale": [90, 1, r(length)]}
        return {"name": self.name, "children": self.children + [sea]}


def level_0():
    # Straight ahead wins: every pickup and the bridge lie on x = 0, the enemy is weaker than what the runner
    # carries by then, and the magma pool lies off to the right.
    c = Course("level_0")
    c.pile(8)
    c.poles(14, 4)
    c.run_to(34)
    c.gap(1.2)
    c.poles(42, 4)
    c.enemy(58, 0, max_poles=8)
    c.magma(72, 76, 0.6, 2.0)
    c.finish(90)
    return c.build()


def level_1():
    c = Course("level_1")
    c.pile(9, -1.0)
    c.poles(16, 5, x=1.0)
    c.pile(24, 1.0)
    c.run_to(38)
    c.gap(1.6)
    c.magma(46, 50, -2.0, 0.0)
    c.poles(54, 4, x=-1.0)
    c.enemy(66, 1.0, max_poles=9)
    c.enemy(80, -1.0, max_poles=10)
    c.finish(96)
    return c.build()


def level_2():
    c = Course("level_2", width=3.6)
    c.pile(8, 0.0, poles=6)
    c.poles(14, 6, x=-0.9)
    c.magma(24, 28, -1.8, 0.2)
    c.run_to(36)
    c.gap(2.0)
    c.pile(44, 1.0)
    c.enemy(56, -0.9, max_poles=11)
    c.poles(62, 5, x=0.9)
    c.run_to(74)
    c.gap(2.0)
    c.enemy(86, 0.9, max_poles=11)
    c.magma(94, 98, -0.2, 1.8)
    c.finish(108)
    return c.build()


def level_3():
    # The first level after a launch: a fair mix with one real gap.
    c = Course("level_3")
    c.pile(8, 0.0)
    c.poles(14, 5, x=-1.0)
    c.pile(22, 1.0, poles=6)
    c.run_to(34)
    c.gap(2.2)
    c.enemy(48, 0.0, max_poles=11)
    c.magma(56, 60, -2.0, -0.2)
    c.poles(62, 6, x=1.0)
    c.enemy(76, 1.0, max_poles=12)
    c.finish(90)
    return c.build()


def level_4():
    c = Course("level_4", width=3.4)
    c.pile(8, -0.8, poles=6)
    c.poles(14, 6, x=0.8)
    c.magma(22, 25, -1.7, 0.1)
    c.pile(28, 0.8, poles=6)
    c.run_to(38)
    c.gap(2.6)
    c.enemy(50, -0.8, max_poles=12)
    c.magma(58, 61, -0.1, 1.7)
    c.poles(64, 6, x=-0.8)
    c.enemy(76, 0.8, max_poles=13)
    c.run_to(86)
    c.gap(2.4)
    c.enemy(100, -0.8, max_poles=13)
    c.finish(112)
    return c.build()


def level_5():
    c = Course("level_5", width=3.2)
    c.pile(8, 0.0, poles=7)
    c.poles(14, 6, x=-0.8)
    c.pile(22, 0.8, poles=7)
    c.magma(28, 31, -1.6, 0.0)
    c.run_to(38)
    c.gap(2.8)
    c.enemy(50, 0.8, max_poles=13)
    c.poles(56, 6, x=-0.8)
    c.magma(64, 67, 0.0, 1.6)
    c.enemy(74, -0.8, max_poles=14)
    c.run_to(84)
    c.gap(2.6)
    c.enemy(96, 0.8, max_poles=14)
    c.magma(104, 107, -1.6, 0.2)
    c.enemy(118, 0.8, max_poles=15)
    c.finish(130)
    return c.build()


# ---- the scene ----------------------------------------------------------------------------------------

def label(name, text, size, pos=(0, 0), box=(900, 140), color="ffffff", align="MiddleCenter", anchor=(0.5, 0.5)):
    return {"name": name, "components": [
        rect(box, pos, anchor),
        {"type": "Text", "text": text, "fontSize": size, "fontStyle": "Bold", "alignment": align,
         "horizontalOverflow": "Overflow", "color": color, "raycastTarget": False}]}


def button(name, path, text, pos, size=(620, 170), color="2fbf71", anchor=(0.5, 0.5), handlers=("main",),
           children=None, components=None):
    calls = []
    for h in handlers:
        target, comp = {"main": ("Canvas", "KelvorRunMain"), "settings": ("Canvas/settings", "SetButtons")}[h]
        calls.append({"target": target, "component": comp, "method": "onBtnClicked", "arg": {"object": path}})
    node = {"name": name, "components": [rect(size, pos, anchor), {"type": "Image", "color": color},
                                         {"type": "Button", "onClick": calls}] + (components or []),
            "children": children if children is not None else [label("title", text, 64, box=size)]}
    return node


def panel(name, title, btn, btn_text, dim):
    kids = []
    if dim:
        kids.append({"name": "back", "components": [stretch(), {"type": "Image", "color": dim,
                                                                "raycastTarget": False}]})
    kids.append(label("title", title, 110, (0, 260), (1000, 180)))
    kids.append(button(btn, "Canvas/%s/%s" % (name, btn), btn_text, (0, -360)))
    return {"name": name, "active": False, "components": [stretch()], "children": kids}


def settings():
    unfold = {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [0, 0, 0]}

    def option(name, pos, on, off):
        return button(name, "Canvas/settings/" + name, "", pos, (120, 120), "455a64", handlers=("settings",),
                      components=[unfold],
                      children=[label("yes", on, 34, box=(120, 120)), label("no", off, 34, box=(120, 120),
                                                                            color="ff8a80")])

    restart = button("btn_restart", "Canvas/settings/btn_restart", "", (0, -420), (120, 120), "455a64",
                     handlers=("settings", "main"), components=[unfold],
                     children=[label("title", "RETRY", 30, box=(120, 120))])
    opener = button("btn_set", "Canvas/settings/btn_set", "", (0, 0), (120, 120), "37474f", handlers=("settings",),
                    children=[label("set", "SET", 36, box=(120, 120)), label("pause", "II", 48, box=(120, 120))])
    return {"name": "settings", "components": [rect((140, 140), (110, -230), (0, 1)), {"type": "SetButtons"}],
            "children": [opener, option("btn_sound", (0, -140), "SND", "MUTE"),
                         option("btn_shake", (0, -280), "VIB", "OFF"), restart]}


def scene():
    canvas = {"name": "Canvas", "components": canvas_components(
        {"type": "KelvorRunMain", "world": "world", "levelLabel": "Canvas/level", "followCamera": "Main Camera",
         "slideTip": "Canvas/slide_tip"}),
        "children": [
            # Left of centre, so a two- or three-digit level stays clear of the coin icon.
            label("level", "Level 1", 76, (-90, -150), (600, 120), anchor=(0.5, 1)),
            {"name": "coins", "components": [rect((320, 110), (-210, -150), (1, 1)), {"type": "CoinsButton"}],
             "children": [
                 {"name": "icon", "components": [rect((80, 80), (-110, 0)),
                                                 {"type": "Image", "color": "ffd23f", "raycastTarget": False}]},
                 label("title", "0", 66, (50, 0), (200, 110), align="MiddleLeft")]},
            settings(),
            {"name": "normal", "active": False, "components": [stretch()], "children": [
                # Over the empty road below the runner, where no pile's label shows.
                label("title", "LANCE DUEL", 130, (0, -200), (1000, 200), color="ffd23f"),
                label("hint", "Longer lance wins", 60, (0, -320)),
                button("btn_play", "Canvas/normal/btn_play", "PLAY", (0, -560))]},
            panel("success", "LEVEL CLEAR!", "btn_next", "NEXT", "00000066"),
            panel("failed", "FAILED", "btn_restart", "RETRY", "5d000066"),
            {"name": "slide_tip", "active": False, "components": [rect((900, 300), (0, -620)),
                                                                   {"type": "SlideTip"}],
             "children": [
                 {"name": "hand", "components": [
                     rect((70, 70), (0, 70)),
                     {"type": "Image", "color": "ffffff99", "raycastTarget": False},
                     {"type": "Actions", "actionType": "MoveTo", "moveFromPosition": [-160, 70, 0],
                      "moveToPosition": [160, 70, 0], "duration": 0.7, "reverseLoop": True, "runWhenEnable": True}]},
                 label("title", "SLIDE TO STEER", 64, (0, -70))]}]}
    camera = {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -9], "rotation": [20, 0, 0],
              "components": [
                  {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 400,
                   "backgroundColor": "8fd3ff"},
                  {"type": "FollowCamera", "targetSmooth": 10, "cameraSmooth": 8},
                  {"type": "AudioListener"}],
              "children": [{"name": "light", "rotation": [30, -30, 0], "components": [
                  {"type": "Light", "intensity": 1.1}]}]}
    world = {"name": "world", "children": [{"name": "level_parent"}]}
    look = {"name": "render_settings", "components": [{"type": "RenderSettings", "ambientLight": "8c94a8"}]}
    return {"name": "kelvorrun", "objects": [camera, look, world, canvas]}


def main():
    with open(os.path.join(PREFABS, "..", "scene.json"), "w") as f:
        f.write(dumps(scene()) + "\n")
    write("runner", runner())
    for i, make in enumerate([level_0, level_1, level_2, level_3, level_4, level_5]):
        write("level_%d" % i, make())


if __name__ == "__main__":
    main()
