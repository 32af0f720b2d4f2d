#!/usr/bin/env python3
"""Writes the garbage-truck game's content: the scene (assets/haulden/scene.json), its materials, the worker
template, the eight level templates (assets/haulden/prefabs/) and the coin icon of the "+1" tips
(assets/coin.png).

Run from anywhere: python3 tools/gen_levels/haulden_content.py
A level lies on the ground plane (y = 0, x right, z forward). The road runs along z at x = 0; the truck parks at
"truck_position" (the origin) and later drives on to the dump at z = 40. Houses stand on the right of the road,
each a box of loose blocks (its debris) on a "main" that breaks into them. Every level also has a closed yard
("pen") on the right beside the parking point: workers thrown into it cannot get out.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from jsonfmt import dumps  # noqa: E402
from pngwrite import write_png  # noqa: E402
from ui_nodes import canvas_components, rect, stretch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
BLOCK = 0.9          # a debris block's edge
DUMP_Z = 40
MATERIALS = {
    "grass": "7cc267", "road": "4a4f57", "road_line": "f2f2f2", "truck": "2f9e57", "truck_bin": "3cbf6b",
    "cab": "f2f2f2", "window": "6fb7e8", "wheel": "2b2b2b", "wall": "efe2c8", "wall_b": "d9c7a3",
    "roof": "d8503f", "roof_b": "b8402f", "worker": "ffcc1a", "skin": "ffd0a6", "helmet": "ff8c1a",
    "emoji": "ff3b30", "dump": "8a8f96", "dump_pile": "6e6251", "fence": "9a6b3f", "marker": "a5d98f",
    "dots": "ffffff", "smoke": "b0b0b0",
}


def write(rel, obj):
    path = os.path.join(ASSETS, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(obj) + "\n")


def mat(name):
    return "haulden/materials/" + name


def r3(v):
    return [round(x, 3) for x in v]


def shape(name, mesh, material, pos, scale, rot=None, extra=None, layer=None, tag=None):
    node = {"name": name, "position": r3(pos), "scale": r3(scale), "components": [
        {"type": "MeshFilter", "mesh": "primitives/" + mesh},
        {"type": "MeshRenderer", "materials": [mat(material)]}] + (extra or [])}
    if rot:
        node["rotation"] = rot
    if layer:
        node["layer"] = layer
    if tag:
        node["tag"] = tag
    return node


def solid(name, material, pos, size, layer="obstacle"):
    """A static block with a box collider."""
    return shape(name, "cube", material, pos, size, extra=[{"type": "BoxCollider"}], layer=layer)


# ---- the worker ----------------------------------------------------------------------------------------

def worker():
    bob = {"type": "Actions", "actionType": "MoveTo", "moveFromPosition": [0, 0, 0], "moveToPosition": [0, 0, 0],
           "sinOffset": [0, 0.12, 0], "repeat": -1, "duration": 0.2, "_runAfterLoad": True}
    body = {"name": "body", "components": [bob], "children": [
        shape("torso", "capsule", "worker", [0, 0, 0], [0.5, 0.42, 0.4]),
        shape("head", "sphere", "skin", [0, 0.55, 0], [0.32, 0.32, 0.32]),
        shape("helmet", "sphere", "helmet", [0, 0.66, 0], [0.36, 0.2, 0.36]),
        {"name": "walkman_pos", "position": [0, 1.15, 0.15]}]}
    emoji = shape("emoji", "sphere", "emoji", [0, 1.3, 0], [0.3, 0.3, 0.3])
    emoji["active"] = False
    return {"name": "worker", "tag": "worker", "layer": "person", "components": [
        {"type": "RigidBody", "mass": 1, "angularDrag": 0.5},
        {"type": "CapsuleCollider", "radius": 0.3, "height": 1.2},
        {"type": "SphereCollider", "radius": 3.5, "isTrigger": True},
        {"type": "haulden.YellowWorker"}], "children": [body, emoji]}


# ---- level parts ---------------------------------------------------------------------------------------

def house(name, center, w, d, rows):
    """A house of w x d blocks, `rows` rows of walls and a full roof row; every block is a loose piece."""
    pieces = []
    x0 = center[0] - (w - 1) * BLOCK / 2
    z0 = center[2] - (d - 1) * BLOCK / 2
    for row in range(rows + 1):
        roof = row == rows
        for i in range(w):
            for k in range(d):
                if not roof and 0 < i < w - 1 and 0 < k < d - 1:
                    continue
                y = BLOCK / 2 + row * BLOCK
                material = ("roof" if (i + k) % 2 == 0 else "roof_b") if roof else \
                    ("wall" if (i + k + row) % 2 == 0 else "wall_b")
                pos = [x0 + i * BLOCK - center[0], y, z0 + k * BLOCK - center[2]]
                pieces.append(shape("piece_%d" % len(pieces), "cube", material, pos, [BLOCK * 0.98] * 3,
                                    extra=[{"type": "BoxCollider"}, {"type": "RigidBody", "mass": 0.6}],
                                    layer="debris"))
    main = {"name": "main", "components": [{"type": "Fracture", "preSplit": True}], "children": pieces}
    return {"name": name, "position": r3(center), "components": [{"type": "haulden.House"}], "children": [main]}


def pen(center, width=5.0, length=10.0, height=1.8):
    """A closed yard of fence walls, long along z (across the way back to the truck)."""
    hx, hz = width / 2, length / 2
    t = 0.3
    walls = [
        solid("wall_w", "fence", [-hx, height / 2, 0], [t, height, length + t]),
        solid("wall_e", "fence", [hx, height / 2, 0], [t, height, length + t]),
        solid("wall_s", "fence", [0, height / 2, -hz], [width + t, height, t]),
        solid("wall_n", "fence", [0, height / 2, hz], [width + t, height, t]),
    ]
    return {"name": "pen", "position": r3(center), "children": walls}


def truck():
    smoke = {"name": "smoke", "position": [-0.9, 0.5, -2.7], "components": [
        {"type": "ParticleSystem", "duration": 1, "looping": True, "playOnAwake": False, "startLifetime": 0.8,
         "startSpeed": 1.2, "startSize": 0.35, "startColor": "b0b0b0c0", "gravityModifier": -0.1, "fadeOut": True,
         "emission": {"rateOverTime": 14}, "shape": {"shapeType": "Cone", "angle": 20, "radius": 0.1}}]}
    label = {"name": "ui", "position": [0, 3.2, 0], "children": [
        {"name": "title", "rotation": [50, 0, 0], "components": [
            {"type": "RichTextMesh", "text": "0", "characterSize": 1.1, "color": "ffffff"}]}]}
    aim = {"name": "aim", "position": [0.6, 3.6, 0.4], "rotation": [0, 35, 0], "components": [
        {"type": "Projectile", "mode": "PM_XZ_AND_SPEED", "ballType": "BT_BALL", "minSpeed": 4, "maxSpeed": 22,
         "ballCount": 16, "timeInterval": 0.1, "color": "ffffffff", "ballScale": 0.7,
         "_currentVelocity": [0, 6, 7]}]}
    wheels = []
    for i, (x, z) in enumerate(((-1.25, 1.6), (1.25, 1.6), (-1.25, -1.5), (1.25, -1.5))):
        wheels.append(shape("wheel_%d" % i, "cylinder", "wheel", [x, 0.45, z], [0.9, 0.15, 0.9], rot=[0, 0, 90]))
    return {"name": "truck", "tag": "bus", "layer": "vehicle", "components": [
        {"type": "RigidBody", "isKinematic": True, "useGravity": False},
        {"type": "SplineFollower", "spline": "level/road", "followSpeed": 10, "follow": False},
        {"type": "haulden.ShoppingBus", "projectile": "level/truck/aim"}], "children": [
        shape("bin", "cube", "truck_bin", [0, 1.45, -0.7], [2.4, 2.1, 3.4],
              extra=[{"type": "BoxCollider"}], layer="vehicle", tag="bus"),
        shape("cab", "cube", "cab", [0, 1.2, 1.75], [2.3, 1.6, 1.5],
              extra=[{"type": "BoxCollider"}], layer="vehicle", tag="bus"),
        shape("window", "cube", "window", [0, 1.55, 2.51], [2.0, 0.6, 0.05]),
        shape("stripe", "cube", "cab", [0, 1.1, -0.7], [2.44, 0.25, 3.2]),
        {"name": "garbage_parent", "position": [0, 2, -0.7]}, smoke, label, aim] + wheels}


def dump():
    return {"name": "dump", "position": [9, 0, DUMP_Z], "components": [{"type": "haulden.Mall"}], "children": [
        shape("pad", "cube", "dump", [0, 0.05, 0], [7, 0.1, 7]),
        shape("pile", "sphere", "dump_pile", [0.5, 0, 0.5], [4, 2.2, 4]),
        solid("wall_back", "dump", [3.5, 1, 0], [0.3, 2, 7]),
        {"name": "garbage_pos", "position": [0, 2.5, 0]}]}


def ground():
    return {"name": "ground", "children": [
        solid("grass", "grass", [10, -0.5, 0], [120, 1, 160], layer="ground"),
        shape("road", "cube", "road", [0, 0.01, 0], [4, 0.02, 150]),
        shape("line", "cube", "road_line", [-2.1, 0.03, 0], [0.12, 0.02, 150])]}


def level(index, houses, pen_at, extras=()):
    """houses: (x, z, w, d, rows)."""
    road = {"name": "road", "components": [
        {"type": "Spline", "splineType": "Linear", "points": [[0, 0, -70], [0, 0, 70]]}]}
    children = [
        ground(), road,
        {"name": "available_ground", "children": [shape("area", "cube", "marker", [9, 0.02, 8], [16, 0.02, 22])]},
        {"name": "truck_position", "position": [0, 0, 0]},
        truck(), dump(), pen([pen_at[0], 0, pen_at[1]])]
    for i, (x, z, w, d, rows) in enumerate(houses):
        children.append(house("house_%d" % i, [x, 0, z], w, d, rows))
    children += list(extras)
    write("haulden/prefabs/level_%d" % index, {"name": "level", "children": children})


def levels():
    # Each is harder than the one before: more blocks to clear, houses farther from the truck and spread
    # wider, so more throws must be aimed and the crew walks longer.
    level(0, [(7, 9, 2, 2, 2)], (15, 0))
    level(1, [(8, 11, 3, 2, 2)], (15, 0))
    level(2, [(6, 8, 2, 2, 2), (10, 14, 2, 2, 2)], (16, -1))
    level(3, [(7, 7, 3, 2, 2), (11, 14, 2, 2, 2)], (16, -1))
    level(4, [(6, 7, 2, 2, 2), (10, 12, 3, 2, 2), (6, 16, 2, 2, 2)], (17, -1),
          [solid("rock_0", "dump", [13, 0.6, 6], [2, 1.2, 2])])
    level(5, [(7, 8, 3, 3, 2), (12, 14, 2, 2, 2), (6, 18, 2, 2, 2)], (17, -2),
          [solid("rock_0", "dump", [12, 0.6, 6], [2, 1.2, 2]), solid("rock_1", "dump", [3.5, 0.6, 14], [1.5, 1.2, 2])])
    level(6, [(7, 8, 3, 2, 3), (12, 13, 3, 2, 2), (7, 18, 2, 2, 3)], (18, -2),
          [solid("rock_0", "dump", [12, 0.6, 6], [2, 1.2, 2]), solid("rock_1", "dump", [3.5, 0.6, 14], [1.5, 1.2, 2])])
    level(7, [(7, 8, 3, 3, 2), (12, 13, 3, 2, 3), (7, 18, 3, 2, 2), (13, 20, 2, 2, 2)], (18, -2),
          [solid("rock_0", "dump", [11, 0.6, 4.5], [2, 1.2, 2]), solid("rock_1", "dump", [3.5, 0.6, 14], [1.5, 1.2, 2])])


# ---- the scene -----------------------------------------------------------------------------------------

def text(name, s, anchor, size, pos, font=64, color="ffffff"):
    return {"name": name, "components": [rect(size, pos, anchor), {
        "type": "Text", "text": s, "fontSize": font, "fontStyle": "Bold", "alignment": "MiddleCenter",
        "horizontalOverflow": "Overflow", "color": color, "raycastTarget": False}]}


def button(name, path, anchor, size, pos, color, children):
    return {"name": name, "components": [rect(size, pos, anchor), {"type": "Image", "color": color},
                                         {"type": "Button", "onClick": [
                                             {"target": "Canvas", "component": "haulden.HauldenMain",
                                              "method": "onBtnClicked", "arg": {"object": path}}]}],
            "children": children}


def canvas():
    c = [0.5, 0.5]
    ups = []
    for i, (name, title) in enumerate((("btn_upgrade_speed", "Speed"), ("btn_upgrade_amount", "Worker\n(15)"),
                                       ("btn_upgrade_capacity", "Capacity"))):
        ups.append(button(name, "Canvas/normal/bottom/" + name, c, [300, 300], [-330 + 330 * i, 0], "f29f3d", [
            text("title", title, c, [300, 120], [0, 80], 46),
            text("level", "Lv.1", c, [300, 60], [0, -20], 44),
            text("coins", "100", c, [300, 70], [0, -100], 54)]))
    normal = {"name": "normal", "active": False, "components": [stretch()], "children": [
        text("hint", "Tap to start, hold to throw workers", [0.5, 0], [1000, 100], [0, 520], 50),
        {"name": "bottom", "components": [rect([1000, 320], [0, 260], [0.5, 0])], "children": ups}]}
    progress = {"name": "progress_bar", "components": [
        rect([720, 56], [0, -230], [0.5, 1]), {"type": "Image", "color": "00000090", "raycastTarget": False},
        {"type": "XProgress"}], "children": [
        {"name": "fore", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-12, -12]},
            {"type": "Image", "color": "7ee081", "imageType": "Filled", "fillMethod": "Horizontal",
             "fillAmount": 0, "raycastTarget": False}]},
        {"name": "title", "components": [stretch(), {
            "type": "Text", "text": "0%", "fontSize": 42, "fontStyle": "Bold", "alignment": "MiddleCenter",
            "color": "ffffff", "raycastTarget": False}]}]}
    failed = {"name": "failed", "active": False, "components": [stretch(), {"type": "Image", "color": "00000080"}],
              "children": [
                  {"name": "image_label", "components": [rect([1000, 300], [0, 300], c)], "children": [
                      text("title", "Failed", c, [1000, 300], [0, 0], 60, "ff6050")]},
                  {"template": "prefabs/ui/button", "name": "btn_restart", "overrides": [
                      {"path": "", "components": {"Image": {"color": "ff8a30"},
                                                  "RectTransform": {"anchoredPosition": [0, -300]}}},
                      {"path": "title", "components": {"Text": {"text": "Retry"}}}]}]}
    black = {"name": "black_screen", "components": [
        stretch(), {"type": "Image", "color": "000000", "raycastTarget": False},
        {"type": "Actions", "actionType": "AlphaTo", "alphaFrom": 0, "alphaTo": 1, "duration": 0.5}],
        "children": [text("title", "Next level", c, [900, 160], [0, 0], 80)]}
    return {"name": "Canvas", "layer": "UI", "components": canvas_components(
        {"type": "haulden.HauldenMain", "world": "world", "levelLabel": "Canvas/level",
         "followCamera": "Main Camera", "progress": "Canvas/progress_bar", "setButtons": "Canvas/settings"}),
        "children": [{"template": "prefabs/ui/level_label"}, progress, normal,
                     {"template": "prefabs/ui/panel_success"}, failed, {"template": "prefabs/ui/settings"}, black]}


def confetti():
    return {"name": "confetti", "active": False, "children": [
        {"name": "burst_%d" % i, "position": [x, 0, 10], "rotation": [-90, 0, 0], "components": [
            {"type": "ParticleSystem", "duration": 2, "looping": False, "playOnAwake": False, "startLifetime": 2,
             "startSpeed": 12, "startSize": 0.3, "startColors": ["ff3b30", "ffcc00", "34c759", "30b0ff", "af52de"],
             "gravityModifier": 0.6, "fadeOut": True, "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 60}]},
             "shape": {"shapeType": "Cone", "angle": 35, "radius": 1}}]} for i, x in enumerate((0, 10))]}


def scene():
    camera = {"name": "Main Camera", "tag": "MainCamera", "position": [4, 18, -9], "components": [
        {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.3, "farClipPlane": 400, "backgroundColor": "a9d8f5"},
        {"type": "FollowCamera", "direction": [0, 0, -1], "distanceAway": 12, "distanceUp": 24,
         "targetOffset": [4, 0, 6], "targetSmooth": 4, "cameraSmooth": 4},
        {"type": "AudioListener"}]}
    world = {"name": "world", "children": [{"name": "level_parent"}, confetti()]}
    return {"name": "haulden", "objects": [
        camera, {"name": "render_settings", "components": [{"type": "RenderSettings", "ambientLight": "8c94a8"}]},
        {"name": "sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "intensity": 1.1}]},
        world, canvas()]}


def coin_pixel(x, y, size=64):
    """A gold disc with a darker rim, soft at its edge."""
    r = ((x + 0.5 - size / 2) ** 2 + (y + 0.5 - size / 2) ** 2) ** 0.5 / (size / 2)
    alpha = max(0, min(255, int((1 - r) * size / 2 * 255)))
    return (214, 150, 20, alpha) if r > 0.78 else (255, 204, 26, alpha)


if __name__ == "__main__":
    write_png(os.path.join(ASSETS, "coin.png"), 64, 64, coin_pixel)
    for name, color in MATERIALS.items():
        write("haulden/materials/" + name, {"shader": "standard", "color": color})
    write("haulden/prefabs/worker", worker())
    levels()
    write("haulden/scene", scene())
