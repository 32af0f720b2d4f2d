#!/usr/bin/env python3
"""Writes the dye race's content: assets/murrelin (scene, runner, drop, pedestal, splash and the three level
templates, materials). Run from anywhere: python3 tools/gen_levels/murrelin_content.py

An arena is a square ground with the jelly pool in its middle (an 8 x 8 surface, texture coordinates across
it), the pedestals round the pool's edge, a release area inside the pool per computer runner and the podium
stages behind the pool. The camera looks along +z, so a drag up the screen runs the player's runner to +z.
Later levels bring more rivals, fewer pedestals per runner and faster rivals.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from jsonfmt import dumps  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "murrelin")
M = "murrelin/materials/"


def write(rel, obj):
    path = os.path.join(ROOT, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(obj) + "\n")


def r(x):
    return round(x, 3)


def materials():
    for name, color in {"ground": "8bc48a", "rim": "f3efe6", "pool_base": "dff3f7", "pedestal": "ffffff",
                        "stage": "d8d8d8", "fluid": "ec4243", "pusher": "4a4a4a", "skin": "f1c27d",
                        "drop": "ffffff", "splash": "ffffff", "bit": "ffffff"}.items():
        write("materials/" + name, {"shader": "standard", "color": color})
    write("materials/glass", {"shader": "transparent", "color": "ffffff55"})
    # The dye is stored premultiplied: undyed texels (alpha 0) let the pool's base show through.
    write("materials/jelly", {"shader": "transparent", "color": "ffffff", "ints": {"_SrcBlend": 1, "_DstBlend": 10}})
    for k in range(3):
        write("materials/stain_%d" % k, {"shader": "transparent", "color": "ffffff"})


def shape(name, mesh, material, pos, scale, rot=None, extra=None):
    o = {"name": name, "position": pos, "scale": scale, "components": [
        {"type": "MeshFilter", "mesh": "primitives/" + mesh},
        {"type": "MeshRenderer", "materials": [M + material]}] + (extra or [])}
    if rot:
        o["rotation"] = rot
    return o


def runner():
    """A humanoid with a tank on its back; the nozzle over its head looks forward and down at the ground."""
    character = {"template": "characters/humanoid", "name": "character", "overrides": [
        {"path": "hips/spine/spine2/head/head_mesh", "components": {"MeshRenderer": {"materials": [M + "skin"]}}}]}
    stacker = {"name": "stacker", "position": [0, 0.85, -0.32], "scale": [0.34, 0.5, 0.34], "children": [
        {"name": "fluid", "components": [{"type": "RoundedCylinder", "radius": 0.42, "height": 1, "edgeRadius": 0.1},
                                         {"type": "MeshRenderer", "materials": [M + "fluid"]}]},
        {"name": "tube", "components": [{"type": "Tube", "outerRadius": 0.5, "innerRadius": 0.45, "height": 1},
                                        {"type": "MeshRenderer", "materials": [M + "glass"]}]},
        {"name": "pusher", "components": [{"type": "RoundedCylinder", "radius": 0.55, "height": 0.12, "edgeRadius": 0.05},
                                          {"type": "MeshRenderer", "materials": [M + "pusher"]}]}]}
    nozzle = {"name": "nozzle", "position": [0, 1.7, 0.1], "rotation": [58, 0, 0],
              "components": [{"type": "FluitInjecter", "amount": 1, "length": 2.6}]}
    write("prefabs/runner", {
        "name": "runner", "layer": "person",
        "components": [
            {"type": "RigidBody", "mass": 60, "constraints": "FreezeRotation"},
            {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.32, "height": 1.8},
            {"type": "AnimatorUpdate", "animator": "./character", "rigidbody": "."},
            {"type": "PersonController", "control_mode": "THIRD_PERSON_MODE", "dragSensitivity": 1},
            {"type": "FluidRunner", "stacker": "./stacker", "injecter": "./nozzle"}],
        "children": [character, stacker, nozzle]})


def drop():
    write("prefabs/drop", {
        "name": "drop",
        "components": [
            {"type": "SphereCollider", "isTrigger": True, "center": [0, 0.8, 0], "radius": 0.7},
            {"type": "FluidDrop", "amount": 1},
            {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [0, 0, 0], "scaleTo": [1, 1, 1], "duration": 0.4},
            {"type": "Actions", "actionType": "MoveTo", "duration": 0.45, "isWorldPositon": True}],
        "children": [shape("body", "sphere", "drop", [0, 0.8, 0], [0.55, 0.55, 0.55])]})


def pedestal():
    write("prefabs/pedestal", {
        "name": "pedestal", "components": [{"type": "DropCreator"}],
        "children": [shape("stand", "cylinder", "pedestal", [0, 0.1, 0], [0.9, 0.1, 0.9])]})


def splash():
    write("prefabs/splash_drop", {
        "name": "splash_drop", "layer": "debris",
        "components": [
            {"type": "RigidBody", "mass": 0.2},
            {"type": "SphereCollider", "radius": 0.5},
            {"type": "MeshFilter", "mesh": "primitives/sphere"},
            {"type": "MeshRenderer", "materials": [M + "splash"]},
            {"type": "SplashDrop", "scale": 0.8,
             "splashMaterials": [M + "stain_0", M + "stain_1", M + "stain_2"]}],
        "scale": [0.3, 0.3, 0.3]})


def world_label(name, text, size, pos):
    return {"name": name, "position": pos, "scale": 0.012, "components": [
        {"type": "RectTransform", "sizeDelta": [600, 160]}, {"type": "Canvas", "renderMode": "WorldSpace"}],
        "children": [{"name": "title", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Text", "text": text, "fontSize": size, "fontStyle": "Bold", "alignment": "MiddleCenter",
             "horizontalOverflow": "Overflow", "color": "ffffff", "raycastTarget": False}]}]}


POOL = 4.0  # half size of the pool


def pool():
    plane = 2 * POOL / 10  # the plane primitive is 10 x 10
    rims = [shape("rim_%d" % k, "cube", "rim", p, s) for k, (p, s) in enumerate([
        ([0, 0.06, POOL + 0.15], [2 * POOL + 0.6, 0.12, 0.3]), ([0, 0.06, -POOL - 0.15], [2 * POOL + 0.6, 0.12, 0.3]),
        ([POOL + 0.15, 0.06, 0], [0.3, 0.12, 2 * POOL]), ([-POOL - 0.15, 0.06, 0], [0.3, 0.12, 2 * POOL])])]
    return {"name": "pool", "children": [
        shape("base", "plane", "pool_base", [0, 0.01, 0], [plane, 1, plane]),
        {"name": "jelly", "position": [0, 0.02, 0], "scale": [plane, 1, plane], "components": [
            {"type": "MeshFilter", "mesh": "primitives/plane"},
            {"type": "MeshRenderer", "materials": [M + "jelly"]},
            {"type": "MeshCollider"},
            {"type": "FluidJelly", "_resolution": 48, "_textureWidth": 128, "_textureHeight": 128,
             "_exponent": 60, "_force": 20, "mouseTestEnabled": False}]}] + rims}


# Per level: the runners (colour index, start, speed; the first is the player's), the pedestals and the
# release areas of the computer runners (centre in the pool, box size).
LEVELS = [
    {"runners": [(0, (-2, -6), 5.5), (1, (2, -6), 3.0)], "pedestals": 6},
    {"runners": [(0, (-3, -6), 5.5), (1, (0, -6), 3.2), (2, (3, -6), 3.2)], "pedestals": 7},
    {"runners": [(0, (-3.6, -6), 5.5), (1, (-1.2, -6), 3.4), (2, (1.2, -6), 3.4), (3, (3.6, -6), 3.6)], "pedestals": 8},
]
RELEASE = [(0, 0), (-1.6, 1.6), (1.6, 1.6), (0, -1.6)]


def pedestal_spots(n):
    """n spots round the pool: on a ring 1.8 outside its edge, skipping the podium side (+z)."""
    import math
    spots = []
    for k in range(n):
        a = math.radians(-150 + 300 * (k + 0.5) / n) - math.pi / 2
        rad = POOL + 1.9
        spots.append((r(rad * math.cos(a)), r(rad * math.sin(a))))
    return spots


def level(index, spec):
    children = [{"name": "ground", "layer": "ground", "position": [0, -0.5, 0], "scale": [26, 1, 26], "components": [
        {"type": "BoxCollider"}, {"type": "MeshFilter", "mesh": "primitives/cube"},
        {"type": "MeshRenderer", "materials": [M + "ground"]}]}, pool()]
    ui = world_label("ui", "1m 0s", 120, [0, 4.2, POOL + 3.5])
    children.append(ui)
    for k, (color, (x, z), speed) in enumerate(spec["runners"]):
        name = "player" if k == 0 else "rival_%d" % k
        o = {"template": "murrelin/prefabs/runner", "name": name, "position": [x, 0.05, z], "overrides": [
            {"path": "", "components": {"FluidRunner": {"autoRun": k > 0, "colorType": color, "speed": speed,
                                                        "releaseFluidPosition": "level_%d/release_%d" % (index, k)}}}]}
        children.append(o)
        rx, rz = RELEASE[k]
        children.append({"name": "release_%d" % k, "position": [rx, 0, rz], "scale": [3.6, 1, 3.6]})
    for k, (x, z) in enumerate(pedestal_spots(spec["pedestals"])):
        children.append({"template": "murrelin/prefabs/pedestal", "name": "pedestal_%d" % k, "position": [x, 0, z]})
    n = len(spec["runners"])
    for k in range(n):
        x = r((k - (n - 1) / 2) * 1.6)
        children.append({"name": "stage_%d" % k, "position": [x, 0, POOL + 2.2], "children": [
            shape("body", "cylinder", "stage", [0, -0.45, 0], [1.2, 0.5, 1.2])]})
    write("prefabs/level_%d" % index, {"name": "level_%d" % index, "children": children})


def rect(**kw):
    c = {"type": "RectTransform"}
    c.update(kw)
    return c


def scene():
    bar = {"name": "player", "components": [
        rect(anchorMin=[0, 1], anchorMax=[0, 1], pivot=[0, 1], sizeDelta=[0, 48]),
        {"type": "Image", "color": "ffffff", "raycastTarget": False}],
        "children": [{"name": "title", "components": [
            rect(anchorMin=[0, 0.5], anchorMax=[0, 0.5], pivot=[0, 0.5], sizeDelta=[220, 48], anchoredPosition=[-230, 0]),
            {"type": "Text", "text": "You", "fontSize": 40, "fontStyle": "Bold", "alignment": "MiddleRight",
             "color": "ffffff", "raycastTarget": False}]}]}
    controller = {"name": "controller", "components": [
        rect(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0]),
        {"type": "MurrelinMain", "world": "world", "levelLabel": "Canvas/controller/level",
         "followCamera": "Main Camera", "scoreList": "Canvas/controller/score_list"}],
        "children": [
            {"template": "prefabs/ui/level_label"},
            {"name": "score_list", "components": [
                rect(anchorMin=[0, 1], anchorMax=[0, 1], pivot=[0, 1], sizeDelta=[700, 260], anchoredPosition=[270, -230])],
             "children": [bar]},
            {"name": "joystick_tip", "components": [
                rect(anchorMin=[0.5, 0], anchorMax=[0.5, 0], sizeDelta=[900, 120], anchoredPosition=[0, 300]),
                {"type": "JoystickTip"},
                {"type": "Text", "text": "Tap, then drag to run to the drops of your colour", "fontSize": 44,
                 "alignment": "MiddleCenter", "color": "ffffff", "raycastTarget": False}]},
            {"template": "prefabs/ui/panel_success"},
            {"template": "prefabs/ui/panel_failed"},
            {"template": "prefabs/ui/panel_normal"},
            {"template": "prefabs/ui/settings"},
        ]}
    write("scene", {"name": "murrelin", "objects": [
        {"name": "settings", "components": [{"type": "RenderSettings", "ambientLight": [0.5, 0.5, 0.55, 1]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 13, -11], "rotation": [50, 0, 0], "components": [
            {"type": "Camera", "fieldOfView": 72, "backgroundColor": "a8d8f0"},
            {"type": "AudioListener"},
            {"type": "FollowCamera", "distanceAway": 9, "distanceUp": 13, "targetOffset": [0, 0, 4],
             "targetSmooth": 4, "cameraSmooth": 3}]},
        {"name": "sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "world", "children": [{"name": "level_parent"}]},
        {"name": "Canvas", "layer": "UI", "components": [
            {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
            {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0}],
         "children": [controller]},
    ]})


materials()
runner()
drop()
pedestal()
splash()
for i, spec in enumerate(LEVELS):
    level(i, spec)
scene()
print("wrote assets/murrelin")
