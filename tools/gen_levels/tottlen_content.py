#!/usr/bin/env python3
"""Writes the box-stacking climber's content: materials, the level templates and the scene (assets/tottlen).

Run from anywhere: python3 tools/gen_levels/tottlen_content.py
A level is a road along +z, x from -4 to 4, its top at y = 0. The climber starts at x = 2.5 and runs +z;
while the finger is held he runs to -x instead (he never goes right). The left wall (layer "road") knocks
boxes off when he runs into it, the obstacles (layer "obstacle") always do: a block h high costs h boxes,
and kills him when he carries fewer. The bonus staircase travels beside him on the left of the wall (the
controller gives it his z every frame); at the road's end the "bonus" relay sends him up its steps.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from jsonfmt import dumps  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "tottlen")
M = "tottlen/materials/"
HALF = 4.0          # road half width
START_X = 2.5       # where the climber starts
WALL_H = 4.0        # height of the left wall
STEP_LEN = 6.0      # a step's length along z


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(data) + "\n")


def r(x):
    return round(x, 3)


def cube(name, pos, scale, material, layer=None, collider=True, extra=()):
    o = {"name": name, "position": [r(p) for p in pos], "scale": [r(s) for s in scale], "components": [
        {"type": "MeshFilter", "mesh": "primitives/cube"}, {"type": "MeshRenderer", "material": M + material}]}
    if collider:
        o["components"].append({"type": "BoxCollider"})
    o["components"].extend(extra)
    if layer:
        o["layer"] = layer
    return o


def relay(name, kind, pos, size, children=()):
    o = {"name": name, "position": [r(p) for p in pos], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [r(s) for s in size]},
        {"type": "TriggerCallback", "triggerType": kind}]}
    if children:
        o["children"] = list(children)
    return o


def materials():
    for name, color in {
        "road": "8d99ae", "lane": "a3adbf", "wall": "e9c46a", "wall_low": "d4a373", "obstacle": "e76f51",
        "box": "f4a261", "box_edge": "bc6c25", "step": "2a9d8f", "step_side": "21867a", "end": "264653",
        "shirt": "3a86ff", "legs": "1d3557", "confetti_0": "ff595e", "confetti_1": "ffca3a",
        "confetti_2": "8ac926", "confetti_3": "1982c4", "bonus": "ffffff",
    }.items():
        write("materials/%s.json" % name, {"shader": "standard", "color": color})


# ---- the climber --------------------------------------------------------------------------------------

def person():
    character = {
        "template": "characters/humanoid", "name": "character",
        "overrides": [
            {"path": "hips/spine/spine2/spine2_mesh", "components": {"MeshRenderer": {"materials": [M + "shirt"]}}},
            {"path": "hips/spine/spine_mesh", "components": {"MeshRenderer": {"materials": [M + "shirt"]}}},
            {"path": "hips/hips_mesh", "components": {"MeshRenderer": {"materials": [M + "legs"]}}}],
        "components": [
            {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8},
            # Holds the bones on the clips while he runs; the fall lets them go.
            {"type": "RagdollPuppet", "target": ".", "mode": "Animated", "addJoints": False}]}
    return {"name": "person", "position": [START_X, 0, 0], "components": [
        {"type": "RigidBody", "mass": 60, "constraints": "FreezeRotation"},
        {"type": "AnimatorUpdate", "animator": "./character", "rigidbody": ".",
         "head": "./character/hips/spine/spine2/head"},
        {"type": "tottlen.StackPerson", "canInteract": True}],
        "children": [{"name": "follow_point"}, {"name": "stack", "position": [0, -0.5, 0]}, {"name": "trail"},
                     character]}


def box(i, x, z):
    """A box lying on the road: a trigger until picked up, then a solid part of the climber's stack."""
    return {"name": "box_%d" % i, "position": [r(x), 0.5, r(z)], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [0.96, 1, 0.96]},
        {"type": "tottlen.BoxTrigger"}],
        "children": [cube("model", [0, 0, 0], [0.96, 0.96, 0.96], "box", collider=False),
                     cube("band", [0, 0, 0], [0.98, 0.2, 0.98], "box_edge", collider=False)]}


# ---- the bonus staircase ------------------------------------------------------------------------------

def confetti():
    bits = []
    for i in range(14):
        bits.append(cube("bit_%d" % i, [r(-2.4 + 0.37 * i), r(1.4 + 0.3 * ((i * 7) % 5)), r(-0.6 + 0.1 * (i % 4))],
                         [0.18, 0.18, 0.05], "confetti_%d" % (i % 4), collider=False))
    return {"name": "confetti", "active": False, "children": bits}


def stairs():
    # The step in its own axes: the controller turns each copy by (0, 90, 0), so its local x runs along
    # the world z and its local z across (world x). The title faces the climber coming from +x.
    template = {"name": "item_template", "position": [-HALF - 1.3, 0.5, 0], "layer": "obstacle", "components": [
        {"type": "BoxCollider", "size": [STEP_LEN, 1, 2]}],
        "children": [
            cube("model", [0, 0, 0], [STEP_LEN, 1, 2], "step", collider=False),
            cube("pillar", [0, -5.5, 0], [STEP_LEN - 0.1, 10, 1.96], "step_side", collider=False),
            {"name": "ui", "position": [0, 0, 1.02], "rotation": [0, 180, 0], "children": [
                {"name": "title", "components": [
                    {"type": "RichTextMesh", "text": "1X", "fontSize": 48, "characterSize": 0.5,
                     "color": "ffffff"}]}]},
            relay("trigger", "bonus_item", [0, 0.8, 0], [STEP_LEN, 0.4, 1.4]),
            confetti()]}
    end = {"name": "end_wall", "position": [-HALF - 1.3 - 20, 10.5, 0], "children": [
        relay("trigger", "end", [1.0, 2.0, 0], [0.6, 4, STEP_LEN]),
        cube("wall", [0, 5.5, 0], [2, 12, STEP_LEN], "end")]}
    return {"name": "bonus_stairs", "children": [{"name": "item_parent", "children": [template, end]}]}


# ---- levels -------------------------------------------------------------------------------------------

class Course:
    def __init__(self, name):
        self.name = name
        self.children = []
        self.boxes = 0

    def boxes_row(self, x, z, count):
        for i in range(count):
            self.children.append(box(self.boxes, x, z + i))
            self.boxes += 1

    def obstacle(self, z, height, x0=-HALF, x1=HALF):
        self.children.append(cube("obstacle_%d" % len(self.children), [(x0 + x1) / 2, height / 2, z],
                                  [x1 - x0, height, 1], "obstacle", layer="obstacle"))

    def build(self, end):
        length = end + 8
        floor = cube("floor", [-14, -0.5, length / 2 - 6], [36.5, 1, length], "road", layer="road")
        lane = cube("lane", [START_X, 0.005, length / 2 - 6], [1.1, 0.01, length], "lane", collider=False)
        wall_end = end - 2
        left = cube("wall_left", [-HALF - 0.25, WALL_H / 2, (wall_end - 6) / 2], [0.5, WALL_H, wall_end + 6],
                    "wall", layer="road")
        right = cube("wall_right", [HALF + 0.25, 0.3, length / 2 - 6], [0.5, 0.6, length], "wall_low",
                     layer="road")
        back = cube("back_wall", [-14, 3, end + 1.75], [36.5, 6, 0.5], "wall_low")
        relays = [relay("bonus", "bonus", [-14, 20, end], [36.5, 40, 0.5]),
                  relay("stop_wall", "stop_wall", [0, 20, end + 0.9], [2 * HALF, 40, 0.8])]
        return {"name": "level", "children": [floor, lane, left, right, back] + self.children + relays +
                [person(), stairs()]}


# Each level: (builder, the scripted winner's route). A route is a list of (z, frames): once the climber
# passes z, hold the finger for that many frames (he moves 0.1 left per frame at 60 frames per second).
def level_0():
    # Straight ahead wins: every box lies on his line, the blocks are low.
    c = Course("level_0")
    c.boxes_row(START_X, 6, 3)
    c.obstacle(14, 1, 0.5, HALF)
    c.boxes_row(START_X, 20, 4)
    c.obstacle(30, 2, 1.0, HALF)
    c.boxes_row(START_X, 36, 4)
    return c.build(48), []


def level_1():
    # A block four high stands on his line; one move left passes it onto a second row of boxes.
    c = Course("level_1")
    c.boxes_row(START_X, 6, 3)
    c.obstacle(16, 4, 0.5, HALF)
    c.boxes_row(-1.0, 20, 5)
    c.obstacle(30, 2)
    c.boxes_row(-1.0, 36, 3)
    c.obstacle(42, 1, -HALF, -2.0)
    return c.build(50), [(10, 35)]


def level_2():
    # A full-width block takes most of the first row; two moves left dodge a block three high and one
    # five high, and a last full-width block takes three more.
    c = Course("level_2")
    c.boxes_row(START_X, 5, 3)
    c.obstacle(12, 2)
    c.obstacle(18, 3, 1.0, HALF)
    c.boxes_row(0.0, 22, 5)
    c.obstacle(34, 5, -1.0, HALF)
    c.boxes_row(-2.5, 38, 4)
    c.obstacle(46, 3)
    c.boxes_row(-2.5, 50, 2)
    return c.build(58), [(14.5, 25), (28, 25)]


LEVELS = [level_0, level_1, level_2]


# ---- the scene ----------------------------------------------------------------------------------------

def scene(count):
    hint = {"name": "hint", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [1000, 260],
         "anchoredPosition": [0, 260]},
        {"type": "Text", "text": "Tap to run\nHold to go left", "fontSize": 64, "alignment": "MiddleCenter",
         "color": "ffffff", "raycastTarget": False},
        {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [1.08, 1.08, 1],
         "duration": 0.6, "repeat": -1, "reverseLoop": True, "_runAfterLoad": True}]}
    write("scene.json", {"name": "tottlen", "objects": [
        {"name": "settings", "components": [{"type": "RenderSettings", "ambientLight": [0.5, 0.5, 0.55, 1]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [5, 4, -6], "rotation": [20, -25, 0],
         "components": [{"type": "Camera", "fieldOfView": 60, "farClipPlane": 300, "backgroundColor": "9ed8f5"},
                        {"type": "FollowCamera", "cameraTarget": "camera_target", "direction": [0.5, -0.17, -0.93],
                         "distanceAway": 6, "distanceUp": 2.5, "targetOffset": [0, 3, 0], "targetSmooth": 100,
                         "cameraSmooth": 100},
                        {"type": "AudioListener"}]},
        {"name": "sun", "rotation": [50, -40, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "camera_target", "components": [{"type": "CameraTarget", "smoothx": 1, "smoothy": 0.2,
                                                  "smoothz": 1}]},
        {"name": "world", "children": [{"name": "level_parent"}]},
        {"name": "Canvas", "layer": "UI", "components": [
            {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
            {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0},
            {"type": "AudioSource"},
            {"type": "tottlen.TottlenMain", "world": "world", "levelLabel": "Canvas/level",
             "followCamera": "Main Camera", "levelCount": count}],
         "children": [{"template": "prefabs/ui/level_label"}, hint,
                      {"template": "prefabs/ui/panel_success"}, {"template": "prefabs/ui/panel_failed"},
                      {"template": "prefabs/ui/panel_normal"}, {"template": "prefabs/ui/settings"}]}]})


if __name__ == "__main__":
    materials()
    for n, make in enumerate(LEVELS):
        data, _route = make()
        write("prefabs/level_%d.json" % n, data)
    scene(len(LEVELS))
