#!/usr/bin/env python3
"""Writes the orbit-and-throw runner's scene, hero, robot, bullet, prop and level templates into assets/tamblin.

Run from anywhere: python3 tools/gen_levels/tamblin_content.py
A level is a walled arena on the ground (top at y = 0, layer "ground"): the hero starts at "person_pos" near
the south wall and walks north; robots stand or are spawned ahead of him, crates and barrels (gatherable
props) lie on the way, walls on layer "obstacle" block sight, and knock-off strips and robot-killing pits are
level pieces too. Later levels have more robots, further apart, behind more cover.
"""
import copy
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from jsonfmt import dumps  # noqa: E402
from ui_nodes import canvas_components, rect, stretch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "assets")
OUT = os.path.join(ROOT, "tamblin")
PREFABS = os.path.join(OUT, "prefabs")
MATS = os.path.join(OUT, "materials")
M = "tamblin/materials/"
GROUND_MASK = 1 << 15  # layer "ground"
# The hero's and the robots' roots sit at the waist, this high over the ground: positions, sight lines and
# aim points are at body height, above the props.
HIP = 0.92


def write(folder, name, obj):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".json"), "w") as f:
        f.write(dumps(obj) + "\n")


def r(x):
    return round(x, 3)


MATERIALS = {
    "hero_body": {"shader": "standard", "color": "2f80ed"},
    "hero_legs": {"shader": "standard", "color": "24344d"},
    "skin": {"shader": "standard", "color": "ffd9b3"},
    "robot_body": {"shader": "standard", "color": "e0533d"},
    "robot_legs": {"shader": "standard", "color": "5b6270"},
    "robot_head": {"shader": "standard", "color": "c9ced6"},
    "robot_dead": {"shader": "standard", "color": "8a8d91"},
    "arrow": {"shader": "unlit", "color": "ff2d55"},
    "bullet": {"shader": "unlit", "color": "ffe14d"},
    "ground": {"shader": "standard", "color": "6f8f5a"},
    "wall": {"shader": "standard", "color": "7d8aa6"},
    "crate": {"shader": "standard", "color": "c98b4a"},
    "barrel": {"shader": "standard", "color": "3fa37a"},
    "spawner": {"shader": "unlit", "color": "ff9f1a"},
    "pit": {"shader": "unlit", "color": "5d1f2a"},
    "strip": {"shader": "unlit", "color": "38c6f4"},
    "aim": {"shader": "unlit", "color": "ffffff"},
    "wind": {"shader": "unlit", "color": "d8f3ff"},
}


# ---- figures ------------------------------------------------------------------------------------------

def figure(root_name, layer, mats, marked=()):
    """The shared humanoid as the child "character" of `root_name`: every part on `layer`, in `mats`
    ({"body", "legs", "skin"}); parts named in `marked` get a gatherable marker."""
    with open(os.path.join(ROOT, "characters", "humanoid.json")) as f:
        h = json.load(f)
    h = copy.deepcopy(h)
    h["name"] = "character"
    prefix = root_name + "/character/"

    def fix(node):
        node["layer"] = layer
        for c in node.get("components", []):
            for k, v in list(c.items()):
                if isinstance(v, str) and v.startswith("humanoid/"):
                    c[k] = prefix + v[len("humanoid/"):]
            if c.get("type") == "MeshRenderer":
                old = c.get("materials", [""])[0]
                kind = "skin" if old.endswith("skin") else "legs" if old.endswith("legs") else "body"
                c["materials"] = [mats[kind]]
        if node["name"] in marked:
            node.setdefault("components", []).append({"type": "tamblin.ForceElement"})
        for ch in node.get("children", []):
            fix(ch)

    fix(h)
    return h


def ik_rig(node, grip):
    hand = "./hips/spine/spine2/upper_arm_%s/lower_arm_%s/hand_%s"
    node["components"].append(
        {"type": "FullBodyIK", "ikPositionWeight": 0,
         "rightHandEffector": {"bone": hand % ("r", "r", "r"), "target": "./right_hand_target"},
         "leftHandEffector": {"bone": hand % ("l", "l", "l"), "target": "./left_hand_target"}})
    node.setdefault("children", []).extend([
        {"name": "right_arm_target", "position": grip},
        {"name": "right_arm_target_1", "position": [0.3, 1.35, 0.35]},
        {"name": "right_hand_target", "position": grip},
        {"name": "left_hand_target", "position": [-grip[0], grip[1], grip[2]]}])


def hero():
    mats = {"body": M + "hero_body", "legs": M + "hero_legs", "skin": M + "skin"}
    character = figure("person", "vehicle", mats)
    character["position"] = [0, -HIP, 0]
    ik_rig(character, [0.35, 1.25, 0.5])
    wind = {"name": "wind", "position": [0, 0.1, 0], "components": [
        {"type": "ParticleSystem", "playOnAwake": False, "looping": True, "duration": 1, "startLifetime": 0.6,
         "startSpeed": 3, "startSize": 0.18, "startColors": ["d8f3ff", "9fe6ff", "ffffff"], "fadeOut": True,
         "emission": {"rateOverTime": 40}, "shape": {"shapeType": "Sphere", "radius": 1.6},
         "materials": [M + "wind"]},
        {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [2, 2, 1],
         "duration": 0.3}]}
    aim = {"name": "ui", "position": [0, 0.05 - HIP, 0], "children": [
        {"name": "arrow", "position": [0, 0, 1.6], "scale": [0.25, 0.02, 0.9], "components": [
            {"type": "MeshFilter", "mesh": "primitives/cube"}, {"type": "MeshRenderer", "materials": [M + "aim"]}]},
        {"name": "tip", "position": [0, 0, 2.15], "rotation": [0, 45, 0], "scale": [0.45, 0.02, 0.45],
         "components": [{"type": "MeshFilter", "mesh": "primitives/cube"},
                        {"type": "MeshRenderer", "materials": [M + "aim"]}]}]}
    return {"name": "person", "layer": "vehicle", "components": [
        {"type": "RigidBody", "mass": 60, "constraints": "FreezeRotation", "collisionDetectionMode": "Continuous"},
        {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8},
        # The gathering range.
        {"type": "SphereCollider", "isTrigger": True, "center": [0, 0.1, 0], "radius": 2.2},
        {"type": "AnimatorUpdate", "animator": "./character", "rigidbody": ".", "updateForward": False,
         "groundLayer": GROUND_MASK},
        {"type": "tamblin.FRunner", "ui": "./ui"},
        {"type": "tamblin.ForcePower"},
        {"type": "tamblin.MoveController"}],
        "children": [character,
                     {"name": "objects", "position": [0, -0.35, 0], "children": [{"name": "ui_obj"}]},
                     wind, aim]}


def robot():
    mats = {"body": M + "robot_body", "legs": M + "robot_legs", "skin": M + "robot_head"}
    character = figure("people_enemy", "enemy", mats, marked=("hips", "spine2"))
    character["position"] = [0, -HIP, 0]
    ik_rig(character, [0.3, 1.3, 0.55])
    arrow = {"name": "Arrow", "position": [0, 2.35 - HIP, 0], "rotation": [0, 45, 0], "scale": [0.3, 0.3, 0.3],
             "components": [{"type": "MeshFilter", "mesh": "primitives/cube"},
                            {"type": "MeshRenderer", "materials": [M + "arrow"]}]}
    return {"name": "people_enemy", "layer": "enemy", "components": [
        {"type": "RigidBody", "mass": 0.5, "constraints": "FreezeRotation"},
        {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8},
        {"type": "AnimatorUpdate", "animator": "./character", "rigidbody": ".", "updateForward": False,
         "groundLayer": GROUND_MASK},
        {"type": "Highlighter", "mode": "Outline", "color": "ff3b30", "outlineWidth": 0.025},
        {"type": "tamblin.RobotEnemy", "bullet": {"template": "tamblin/prefabs/bullet"},
         "deadMaterial": [None, M + "robot_dead"]}],
        "children": [character, arrow, {"name": "bullet_point", "position": [0, 0.35, 0.75]}]}


def bullet():
    return {"name": "bullet", "layer": "rocket", "scale": [0.25, 0.25, 0.25], "components": [
        {"type": "MeshFilter", "mesh": "primitives/sphere"},
        {"type": "MeshRenderer", "materials": [M + "bullet"]},
        {"type": "SphereCollider", "radius": 0.5},
        {"type": "RigidBody", "mass": 0.05, "useGravity": False, "collisionDetectionMode": "Continuous"},
        {"type": "tamblin.Bullet"}]}


def crate():
    return {"name": "crate", "components": [{"type": "tamblin.ElementFurniture"}], "children": [
        {"name": "box", "position": [0, 0.35, 0], "scale": [0.7, 0.7, 0.7], "components": [
            {"type": "MeshFilter", "mesh": "primitives/cube"},
            {"type": "MeshRenderer", "materials": [M + "crate"]},
            {"type": "RigidBody", "mass": 1, "isKinematic": True}]}]}


def barrel():
    return {"name": "barrel", "components": [{"type": "tamblin.ElementFurniture"}], "children": [
        {"name": "drum", "position": [0, 0.45, 0], "scale": [0.6, 0.45, 0.6], "components": [
            {"type": "MeshFilter", "mesh": "primitives/cylinder"},
            {"type": "MeshRenderer", "materials": [M + "barrel"]},
            {"type": "RigidBody", "mass": 1, "isKinematic": True}]}]}


def wall_piece():
    # A box whose rounded twin is made at run time; the box keeps the collider.
    return {"name": "wall", "layer": "obstacle", "components": [
        {"type": "MeshFilter", "mesh": "primitives/cube"},
        {"type": "MeshRenderer", "materials": [M + "wall"]},
        {"type": "BoxCollider"},
        {"type": "tamblin.ChamferBoxCreator"}]}


def spawner():
    return {"name": "robot_creator", "scale": [4, 0.05, 4], "components": [
        {"type": "MeshFilter", "mesh": "primitives/cylinder"},
        {"type": "MeshRenderer", "materials": [M + "spawner"]},
        {"type": "tamblin.RobotCreator"}]}


def pit():
    return {"name": "pit", "layer": "Ignore Raycast", "components": [
        {"type": "MeshFilter", "mesh": "primitives/cube"},
        {"type": "MeshRenderer", "materials": [M + "pit"]},
        {"type": "BoxCollider", "isTrigger": True},
        {"type": "tamblin.DeathTrigger"}]}


def strip():
    return {"name": "knock_strip", "layer": "Ignore Raycast", "components": [
        {"type": "MeshFilter", "mesh": "primitives/cube"},
        {"type": "MeshRenderer", "materials": [M + "strip"]},
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 1.5, 0], "size": [1, 30, 1]},
        {"type": "tamblin.ObstacleTrigger"}]}


# ---- levels -------------------------------------------------------------------------------------------

class Arena:
    """One level template: a walled rectangle from z = -4 to z = length, `width` wide."""

    def __init__(self, name, width, length):
        self.name = name
        self.width = width
        self.length = length
        self.children = [{"name": "person_pos", "position": [0, HIP + 0.02, 0]}]
        self.counts = {}
        hw = width / 2
        self.children.append({"name": "ground", "layer": "ground", "position": [0, -0.5, r((length - 4) / 2)],
                              "scale": [width + 2, 1, length + 6], "components": [
                                  {"type": "MeshFilter", "mesh": "primitives/cube"},
                                  {"type": "MeshRenderer", "materials": [M + "ground"]},
                                  {"type": "BoxCollider"}]})
        zc = (length - 4) / 2
        self.wall(-hw - 0.5, zc, 1, length + 6)
        self.wall(hw + 0.5, zc, 1, length + 6)
        self.wall(0, -4.5, width + 2, 1)
        self.wall(0, length + 0.5, width + 2, 1)

    def _name(self, kind):
        n = self.counts.get(kind, 0)
        self.counts[kind] = n + 1
        return "%s_%d" % (kind, n)

    def wall(self, x, z, sx, sz, h=1.6):
        self.children.append({"template": "tamblin/prefabs/wall", "name": self._name("wall"),
                              "position": [r(x), r(h / 2), r(z)], "scale": [r(sx), h, r(sz)]})

    def props(self, kind, points):
        for x, z in points:
            self.children.append({"template": "tamblin/prefabs/" + kind, "name": self._name(kind),
                                  "position": [r(x), 0, r(z)]})

    def robot(self, x, z):
        self.children.append({"template": "tamblin/prefabs/people_enemy", "name": self._name("robot"),
                              "position": [r(x), HIP + 0.02, r(z)]})

    def spawner(self, x, z, count, diameter=4):
        node = {"template": "tamblin/prefabs/robot_creator", "name": self._name("creator"),
                "position": [r(x), HIP + 0.02, r(z)], "scale": [diameter, 0.05, diameter]}
        if count != 1:
            node["overrides"] = [{"path": "", "components": {"tamblin.RobotCreator": {"count": count}}}]
        self.children.append(node)

    def pit(self, x, z, sx, sz):
        self.children.append({"template": "tamblin/prefabs/pit", "name": self._name("pit"),
                              "position": [r(x), 0.01, r(z)], "scale": [r(sx), 0.02, r(sz)]})

    def strip(self, z):
        self.children.append({"template": "tamblin/prefabs/knock_strip", "name": self._name("strip"),
                              "position": [0, 0.01, r(z)], "scale": [self.width, 0.02, 0.3]})

    def build(self):
        return {"name": self.name, "children": self.children}


def ring(cx, cz, n, radius):
    import math
    return [(cx + radius * math.cos(2 * math.pi * i / n), cz + radius * math.sin(2 * math.pi * i / n))
            for i in range(n)]


def level_0():
    # Two robots straight ahead and a row of crates on the way to them.
    a = Arena("level_0", 14, 22)
    a.props("crate", [(-1, 3), (1, 3), (0, 4.5), (-1.5, 6), (1.5, 6)])
    a.robot(-1.5, 13)
    a.robot(1.5, 13)
    return a.build()


def level_1():
    a = Arena("level_1", 14, 24)
    a.props("crate", [(-1, 3), (1, 3), (0, 5), (-2, 8), (2, 8)])
    a.props("barrel", [(0, 9), (-3, 11), (3, 11)])
    a.robot(-3, 14)
    a.robot(0, 16)
    a.robot(3, 14)
    return a.build()


def level_2():
    # A wall hides the far pair until the hero walks past it; a knock-off strip lies before them.
    a = Arena("level_2", 16, 30)
    a.props("crate", [(-1, 3), (1, 3), (0, 4.5), (-3, 7), (3, 7)])
    a.props("barrel", [(-1.5, 10), (1.5, 10), (0, 18), (-2, 19), (2, 19)])
    a.robot(-2, 13)
    a.robot(2, 13)
    a.wall(0, 16, 6, 0.8)
    a.strip(20.5)
    a.robot(-3, 24)
    a.robot(3, 24)
    return a.build()


def level_3():
    a = Arena("level_3", 16, 32)
    a.props("crate", ring(0, 0, 6, 1.6))
    a.props("barrel", [(-4, 9), (4, 9), (0, 12), (-2, 19), (2, 19), (0, 21)])
    a.robot(-4, 13)
    a.robot(4, 13)
    a.spawner(0, 16, 2)
    a.wall(-4.5, 21, 4, 0.8)
    a.wall(4.5, 21, 4, 0.8)
    a.robot(0, 26)
    a.pit(0, 29, 8, 2)
    return a.build()


def level_4():
    a = Arena("level_4", 18, 36)
    a.props("crate", ring(0, 0, 7, 1.6))
    a.props("barrel", [(-3, 9), (3, 9), (0, 10), (-5, 17), (5, 17), (0, 20), (-2, 27), (2, 27)])
    a.spawner(-4, 13, 2)
    a.spawner(4, 13, 2)
    a.wall(-4.5, 18, 3, 0.8)
    a.wall(4.5, 18, 3, 0.8)
    a.strip(22)
    a.robot(-5, 27)
    a.robot(5, 27)
    a.robot(0, 31)
    a.pit(-6, 33, 4, 3)
    return a.build()


def level_5():
    a = Arena("level_5", 20, 40)
    a.props("crate", ring(0, 0, 8, 1.7))
    a.props("barrel", [(-3, 9), (3, 9), (0, 11), (-6, 16), (6, 16), (0, 20), (-3, 25), (3, 25), (0, 30)])
    a.spawner(-5, 13, 2)
    a.spawner(5, 13, 2)
    a.robot(0, 16)
    a.wall(-5, 21, 6, 0.8)
    a.wall(5, 21, 6, 0.8)
    a.strip(23)
    a.spawner(0, 28, 3, diameter=6)
    a.robot(-7, 33)
    a.robot(7, 33)
    a.pit(0, 36, 10, 2)
    return a.build()


# ---- the scene ----------------------------------------------------------------------------------------

def label(name, text, size, pos=(0, 0), box=(900, 140), color="ffffff", align="MiddleCenter", anchor=(0.5, 0.5)):
    return {"name": name, "components": [
        rect(box, pos, anchor),
        {"type": "Text", "text": text, "fontSize": size, "fontStyle": "Bold", "alignment": align,
         "horizontalOverflow": "Overflow", "color": color, "raycastTarget": False}]}


def button(name, path, text, pos, size=(620, 170), color="2fbf71"):
    return {"name": name, "components": [
        rect(size, pos), {"type": "Image", "color": color},
        {"type": "Button", "onClick": [{"target": "Canvas", "component": "tamblin.TamblinMain",
                                        "method": "onBtnClicked", "arg": {"object": path}}]}],
        "children": [label("title", text, 64, box=size)]}


def panel(name, title, btn, btn_text, dim):
    return {"name": name, "active": False, "components": [stretch()], "children": [
        {"name": "back", "components": [stretch(), {"type": "Image", "color": dim, "raycastTarget": False}]},
        label("title", title, 110, (0, 260), (1000, 180)),
        button(btn, "Canvas/%s/%s" % (name, btn), btn_text, (0, -360))]}


def joystick():
    def disc(name, size, color):
        return {"name": name, "active": False, "components": [
            rect(size), {"type": "Image", "color": color, "raycastTarget": False}]}
    return {"name": "touch_dot", "components": [
        stretch(), {"type": "tamblin.TouchDot", "circle": "Canvas/touch_dot/circle", "dot": "Canvas/touch_dot/dot"}],
        "children": [disc("circle", (300, 300), "ffffff40"), disc("dot", (120, 120), "ffffffc0")]}


def joystick_tip():
    return {"name": "joystick_tip", "active": False, "components": [
        rect((500, 400), (0, -560)), {"type": "JoystickTip", "path": "Canvas/joystick_tip/path", "duration": 2}],
        "children": [
            {"name": "path", "components": [{"type": "RectTransform"}, {"type": "XLinePath", "useLocalPosition": True}],
             "children": [{"name": "p0", "position": [-120, 0, 0]}, {"name": "p1", "position": [0, 120, 0]},
                          {"name": "p2", "position": [120, 0, 0]}, {"name": "p3", "position": [-120, 0, 0]}]},
            {"name": "hand", "components": [rect((90, 90)), {"type": "Image", "color": "ffffffcc",
                                                              "raycastTarget": False}]},
            label("title", "DRAG TO WALK, LIFT TO THROW", 46, (0, -170), (900, 90))]}


def scene():
    canvas = {"name": "Canvas", "components": canvas_components(
        {"type": "tamblin.TamblinMain", "world": "world", "levelTarget": "Canvas/kills/title",
         "levelLabel": "Canvas/level", "followCamera": "Main Camera", "tip": "Canvas/joystick_tip"}) + [
        {"type": "tamblin.TouchSlowDown"}],
        "children": [
            # The joystick first, so the labels and panels draw over it.
            joystick(),
            label("level", "Level 1", 76, (-90, -150), (600, 120), anchor=(0.5, 1)),
            {"name": "kills", "components": [rect((300, 100), (190, -270), (0, 1))], "children": [
                {"name": "icon", "components": [rect((60, 60), (-100, 0)),
                                                {"type": "Image", "color": "e0533d", "raycastTarget": False}]},
                label("title", "0/0", 62, (40, 0), (200, 100), align="MiddleLeft")]},
            {"name": "coins", "components": [rect((320, 110), (-210, -150), (1, 1))], "children": [
                {"name": "icon", "components": [rect((80, 80), (-110, 0)),
                                                {"type": "Image", "color": "ffd23f", "raycastTarget": False}]},
                label("title", "0", 66, (50, 0), (200, 110), align="MiddleLeft")]},
            {"name": "normal", "active": False, "components": [stretch()], "children": [
                label("title", "ORBIT AND THROW", 110, (0, -200), (1000, 200), color="ffd23f")]},
            joystick_tip(),
            panel("success", "LEVEL CLEAR!", "btn_next", "NEXT", "00000066"),
            panel("failed", "FAILED", "btn_restart", "RETRY", "5d000066")]}
    camera = {"name": "Main Camera", "tag": "MainCamera", "position": [0, 22, -14], "rotation": [55, 0, 0],
              "components": [
                  {"type": "Camera", "fieldOfView": 30, "nearClipPlane": 0.3, "farClipPlane": 300,
                   "backgroundColor": "9cc9e8"},
                  {"type": "FollowCamera", "distanceAway": 14, "distanceUp": 20, "targetSmooth": 6,
                   "cameraSmooth": 5, "targetOffset": [0, 0, 4]},
                  {"type": "AudioListener"}],
              "children": [{"name": "light", "rotation": [40, -30, 0], "components": [
                  {"type": "Light", "intensity": 1.1}]}]}
    world = {"name": "world", "children": [{"name": "level_parent"}]}
    look = {"name": "render_settings", "components": [{"type": "RenderSettings", "ambientLight": "8c94a8"}]}
    return {"name": "tamblin", "objects": [camera, look, world, canvas]}


def main():
    for name, m in MATERIALS.items():
        write(MATS, name, m)
    write(OUT, "scene", scene())
    for name, make in [("person", hero), ("people_enemy", robot), ("bullet", bullet), ("crate", crate),
                       ("barrel", barrel), ("wall", wall_piece), ("robot_creator", spawner), ("pit", pit),
                       ("knock_strip", strip)]:
        write(PREFABS, name, make())
    for i, make in enumerate([level_0, level_1, level_2, level_3, level_4, level_5]):
        write(PREFABS, "level_%d" % i, make())


if __name__ == "__main__":
    main()
