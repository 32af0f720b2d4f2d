#!/usr/bin/env python3
"""Writes the robot race's content under assets/stompery/: the scene, its materials, the robot template and
the seventeen road pieces the road table names (start, end and fifteen obstacle pieces).

Run from anywhere: python3 tools/gen_levels/stompery_content.py
A road piece starts at its origin and runs along +z; its ground top is at y = 0 and its child "end" is where
the next piece attaches. Obstacles stand on the layers "door" (a frame whose lintel stops a tall robot),
"slope" (ramps), "obstacle" (blocks, steps, bars) and "road" (the ground and its bumps). The robot's parts
are on the layer "enemy", so that its own probe ignores them. Coins hang at body height on the player's road.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from jsonfmt import dumps  # noqa: E402
from ui_nodes import canvas_components, coin_counter, settings_buttons, upgrade_menu  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
GAME = "stompery"
ROAD_WIDTH = 4.0
MATERIALS = {
    "ground": "8fcf6a", "ground_side": "5f9a48", "stripe": "ffffff", "finish": "ff5a5a", "bump": "c9a46a",
    "door": "4a7bd1", "slope": "d98a3a", "block": "9a6bd1", "bar": "e05d7a", "crate": "b07a45",
    "robot": "3fa7f5", "robot_dark": "1f5f99", "foot": "3b3b4f", "eye": "ffffff", "pupil": "202020",
    "coin": "ffcc00", "circle": "e0c060",
}
LAYERS = {"Default": 0, "UI": 5, "road": 8, "obstacle": 10, "enemy": 14, "door": 19, "slope": 20}
CONFETTI = ["ff3b30", "ff9500", "ffcc00", "34c759", "30b0ff", "af52de"]


def write(rel, obj):
    path = os.path.join(ASSETS, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(obj) + "\n")


def r(v):
    return [round(x, 4) for x in v] if isinstance(v, (list, tuple)) else round(v, 4)


def mat(name):
    return GAME + "/materials/" + name


def shape(name, mesh, material, pos, scale, rot=None, extra=None, layer=None):
    node = {"name": name, "position": r(pos), "scale": r(scale), "components": [
        {"type": "MeshFilter", "mesh": "primitives/" + mesh},
        {"type": "MeshRenderer", "materials": [mat(material)]}] + (extra or [])}
    if rot:
        node["rotation"] = r(rot)
    if layer:
        node["layer"] = layer
    return node


def block(name, layer, material, center, size, rot=None):
    return shape(name, "cube", material, center, size, rot=rot, extra=[{"type": "BoxCollider"}], layer=layer)


# ---- the robot -------------------------------------------------------------------------------------------

# The template's own gait (the opponent walks it): an oval below the body, 1.4 long and 0.8 tall.
HIP_Y = -1.3
FOOT_X = 0.45
FOOT_RADIUS = 0.3
# A heavy, well damped body: the constant push alone moves it slowly, so that the gait decides the pace.
BODY_MASS = 6
BODY_DRAG = 3
# Heavy feet keep the drive springs below the solver's stability limit (mass / (16 dt^2)); their drag damps
# the undamped drives.
FOOT_MASS = 3
FOOT_DRAG = 2


def loop_points(cz, cy, rz, ry, n=12):
    pts = []
    for k in range(n):
        a = 2 * math.pi * k / n
        pts.append([0, cy + ry * math.sin(-a), cz + rz * math.cos(-a)])
    return pts


RIVAL_LOOP = loop_points(0, -1.9, 2.0, 0.6)


def robot(layer="enemy", preview=False, root="robot"):
    """Body with the Robot, its path, and two feet tied to the body by driven configurable joints."""
    def foot(i):
        x = FOOT_X if i == 0 else -FOOT_X
        return {"name": "foot_%d" % i, "layer": layer, "position": [x, HIP_Y, 0], "components": [
            {"type": "RigidBody", "mass": FOOT_MASS, "constraints": "FreezeRotation", "drag": FOOT_DRAG},
            {"type": "SphereCollider", "radius": FOOT_RADIUS, "material": GAME + "/physics/grip"},
            {"type": "ConfigurableJoint", "connectedBody": root, "xMotion": "Locked", "yMotion": "Free",
             "zMotion": "Free", "angularXMotion": "Locked", "angularYMotion": "Locked",
             "angularZMotion": "Locked"}],
            "children": [
                shape("shoe", "sphere", "foot", [0, 0, 0], [0.6, 0.6, 0.6], layer=layer),
                {"name": "trigger", "layer": layer, "components": [
                    {"type": "SphereCollider", "radius": FOOT_RADIUS + 0.06, "isTrigger": True},
                    {"type": "procedural.FootTrigger"}]}]}
    path = {"name": "path", "layer": layer, "components": [{"type": "XLinePath", "useLocalPosition": True}],
            "children": [{"name": "p%d" % k, "layer": layer, "position": r(p), "scale": [0.1, 0.1, 0.1]}
                         for k, p in enumerate(RIVAL_LOOP + RIVAL_LOOP[:1])]}
    body = [
        shape("chest", "cube", "robot", [0, 0, 0], [1, 0.8, 1], layer=layer),
        shape("visor", "cube", "robot_dark", [0, 0.12, 0.46], [0.8, 0.3, 0.1], layer=layer),
        shape("eye_l", "sphere", "eye", [0.2, 0.12, 0.52], [0.18, 0.18, 0.08], layer=layer),
        shape("eye_r", "sphere", "eye", [-0.2, 0.12, 0.52], [0.18, 0.18, 0.08], layer=layer),
        shape("antenna", "cylinder", "robot_dark", [0, 0.55, 0], [0.06, 0.15, 0.06], layer=layer),
        shape("hip_l", "sphere", "robot_dark", [FOOT_X, -0.45, 0], [0.3, 0.3, 0.3], layer=layer),
        shape("hip_r", "sphere", "robot_dark", [-FOOT_X, -0.45, 0], [0.3, 0.3, 0.3], layer=layer),
    ]
    rb = {"type": "RigidBody", "mass": BODY_MASS, "drag": BODY_DRAG, "constraints": ["FreezeRotation", "FreezePositionX"]}
    if preview:
        rb = {"type": "RigidBody", "isKinematic": True, "useGravity": False}
    return {"name": "robot", "layer": layer, "components": [
        rb, {"type": "BoxCollider", "size": [1, 0.8, 1]},
        {"type": "procedural.Robot", "feet": ["./foot_0", "./foot_1"], "path": "./path", "speed": 3}],
        "children": body + [path, foot(0), foot(1)]}


# ---- road pieces -----------------------------------------------------------------------------------------

class Piece:
    def __init__(self, name, length):
        self.name = name
        self.length = length
        # A thick slab, so that a foot stamped hard into it is pushed back up, never out through its bottom.
        self.children = [block("ground", "road", "ground", [0, -2, length / 2], [ROAD_WIDTH, 4, length])]
        self.coins = []
        self.n = 0

    def add(self, node):
        self.children.append(node)

    def _id(self, kind):
        self.n += 1
        return "%s_%d" % (kind, self.n)

    def coin_row(self, z0, z1, count, y=1.9):
        for k in range(count):
            z = z0 + (z1 - z0) * (k + 0.5) / count
            self.coins.append({"name": "coin_%d" % len(self.coins), "position": r([0, y, z]), "components": [
                {"type": "SphereCollider", "radius": 0.45, "isTrigger": True},
                {"type": "FlyCoin"},
                {"type": "Actions", "actionType": "MoveTo", "duration": 0.5, "isWorldPositon": True}],
                "children": [shape("disc", "cylinder", "coin", [0, 0, 0], [0.5, 0.05, 0.5], rot=[0, 0, 90])]})

    def bump(self, z, height, length=0.6):
        """A low ridge across the road (the feet step over it)."""
        self.add(block(self._id("bump"), "road", "bump", [0, height / 2, z], [ROAD_WIDTH, height, length]))

    def circle(self, z, radius):
        """A log lying across the road."""
        self.add(shape(self._id("log"), "cylinder", "circle", [0, radius * 0.6, z],
                       [radius * 2, ROAD_WIDTH / 2, radius * 2], rot=[0, 0, 90],
                       extra=[{"type": "CapsuleCollider", "radius": 0.5, "height": 2, "direction": 1}],
                       layer="obstacle"))

    def block(self, z, height, length, material="block", layer="obstacle"):
        self.add(block(self._id("block"), layer, material, [0, height / 2, z], [ROAD_WIDTH, height, length]))

    def stairs(self, z, steps, rise, run):
        """Steps up, a landing, and steps down again."""
        for k in range(steps):
            h = rise * (k + 1)
            self.block(z + run * k + run / 2, h, run)
        top = z + run * steps
        self.block(top + run / 2, rise * steps, run)
        for k in range(steps):
            h = rise * (steps - k)
            self.block(top + run + run * k + run / 2, h, run)

    def door(self, z, lintel):
        """Two posts and a lintel whose underside is `lintel` above the road."""
        for side in (-1, 1):
            self.add(block(self._id("post"), "door", "door", [side * (ROAD_WIDTH / 2 - 0.15), 2, z],
                           [0.3, 4, 0.4]))
        self.add(block(self._id("lintel"), "door", "door", [0, lintel + 0.5, z], [ROAD_WIDTH, 1, 0.4]))

    def bar(self, z0, z1, height):
        """A low ceiling from z0 to z1 with its underside `height` above the road."""
        self.add(block(self._id("bar"), "obstacle", "bar", [0, height + 0.25, (z0 + z1) / 2],
                       [ROAD_WIDTH, 0.5, z1 - z0]))

    def slope(self, z, rise, run, flat):
        """A ramp up, a plateau and a ramp down."""
        angle = math.degrees(math.atan2(rise, run))
        length = math.hypot(rise, run)
        for k, (zc, a) in enumerate(((z + run / 2, -angle), (z + run + flat + run / 2, angle))):
            self.add(block(self._id("ramp"), "slope", "slope", [0, rise / 2 - 0.25, zc], [ROAD_WIDTH, 0.5, length],
                           rot=[a, 0, 0]))
        self.add(block(self._id("plateau"), "slope", "slope", [0, rise / 2, z + run + flat / 2],
                       [ROAD_WIDTH, rise, flat + 0.4]))

    def crate(self, z, size):
        """A loose crate the robot pushes or climbs."""
        self.add(shape(self._id("crate"), "cube", "crate", [0, size / 2, z], [size, size, size],
                       extra=[{"type": "RigidBody", "mass": 2}, {"type": "BoxCollider"}], layer="obstacle"))

    def build(self):
        node = {"name": self.name, "children": list(self.children)}
        if self.coins:
            node["children"].append({"name": "coins", "children": self.coins})
        node["children"].append({"name": "end", "position": [0, 0, self.length]})
        return node


def stripe(name, z, material):
    return shape(name, "cube", material, [0, 0.01, z], [ROAD_WIDTH, 0.02, 0.4])


def start_piece():
    # The robots are dropped at z = 0: the ground reaches well behind them for their back swings.
    p = Piece("start", 6)
    p.children[0] = block("ground", "road", "ground", [0, -2, -1], [ROAD_WIDTH, 4, 14])
    p.add({"name": "start", "position": [0, 0, 3]})
    p.add(stripe("line", 3, "stripe"))
    return p.build()


def end_piece():
    p = Piece("end", 10)
    p.add({"name": "finish_point", "position": [0, 0, 3]})
    p.add(stripe("line", 3, "finish"))
    for side in (-1, 1):
        p.add(shape("flag_%d" % (side + 1), "cylinder", "finish", [side * (ROAD_WIDTH / 2 + 0.2), 1.5, 3],
                    [0.15, 1.5, 0.15]))
    p.add({"name": "confetti", "active": False, "position": [0, 1, 3], "rotation": [-90, 0, 0], "components": [
        {"type": "ParticleSystem", "duration": 2, "looping": False, "startLifetime": 2, "startSpeed": 8,
         "startSize": 0.2, "startColors": CONFETTI, "gravityModifier": 0.5, "fadeOut": True,
         "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 120}]},
         "shape": {"shapeType": "Cone", "angle": 40, "radius": 1}}]})
    node = p.build()
    node["children"] = [c for c in node["children"] if c["name"] != "end"]
    return node


def pieces():
    out = {}
    p = Piece("road_plain", 10)
    p.coin_row(1, 9, 5)
    out[p.name] = p
    for name, count, height, length in (("road_curvy", 3, 0.15, 10), ("road_curvy_1", 4, 0.2, 12),
                                        ("road_curvy_2", 5, 0.25, 14)):
        p = Piece(name, length)
        for k in range(count):
            p.bump(length * (k + 1) / (count + 1), height)
        p.coin_row(1, length - 1, count)
        out[name] = p
    p = Piece("road_door", 10)
    p.door(6, 2.5)
    p.coin_row(1, 4, 2)
    out[p.name] = p
    p = Piece("road_door_1", 14)
    p.door(5, 2.5)
    p.door(10, 2.5)
    p.coin_row(6.5, 8.5, 2)
    out[p.name] = p
    for name, steps, rise in (("road_stair", 3, 0.15), ("road_stair_1", 4, 0.15)):
        p = Piece(name, 4 + 1.2 * (2 * steps + 1))
        p.stairs(2, steps, rise, 1.2)
        p.coin_row(2, p.length - 2, 3, y=1.9 + rise * steps)
        out[name] = p
    p = Piece("road_slope", 14)
    p.slope(2, 0.8, 4, 2)
    p.coin_row(2, 12, 4, y=2.4)
    out[p.name] = p
    for name, boxes in (("road_box", 1), ("road_box_1", 2)):
        p = Piece(name, 6 + 4 * boxes)
        for k in range(boxes):
            p.block(4 + 4 * k, 0.3, 1.2)
        p.coin_row(1, p.length - 1, 2 + boxes)
        out[name] = p
    p = Piece("road_box_collide", 12)
    p.crate(4, 0.5)
    p.crate(8, 0.5)
    p.coin_row(1, 11, 3)
    out[p.name] = p
    p = Piece("road_low", 12)
    p.bar(4, 8, 2.55)
    p.coin_row(1, 3, 2)
    out[p.name] = p
    for name, logs in (("road_circles", 3), ("road_circles_1", 5)):
        p = Piece(name, 4 + 2.2 * logs)
        for k in range(logs):
            p.circle(3 + 2.2 * k, 0.18)
        p.coin_row(1, p.length - 1, logs)
        out[name] = p
    return {name: piece.build() for name, piece in out.items()}


# ---- the scene -------------------------------------------------------------------------------------------

def ui_rect(anchor, size, pos, pivot=None):
    rect = {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "sizeDelta": size,
            "anchoredPosition": pos}
    if pivot:
        rect["pivot"] = pivot
    return rect


def text(name, s, anchor, size, pos, font=64, color="ffffff"):
    return {"name": name, "components": [ui_rect(anchor, size, pos), {
        "type": "Text", "text": s, "fontSize": font, "fontStyle": "Bold", "alignment": "MiddleCenter",
        "horizontalOverflow": "Overflow", "verticalOverflow": "Overflow", "color": color, "raycastTarget": False}]}


def button(name, path, anchor, size, pos, color, children, extra=None):
    return {"name": name, "components": [ui_rect(anchor, size, pos), {"type": "Image", "color": color},
                                         {"type": "Button", "onClick": [
                                             {"target": "Canvas", "component": "stompery.Stompery",
                                              "method": "onBtnClicked", "arg": {"object": path}}]}] + (extra or []),
            "children": children}


CANVAS_SIZE = 480
# Where the drawing maps to the robot: drawn points are taken into the anchor's space and divided by 100. The
# anchor sits above the canvas centre and is scaled up, so that the middle of the canvas is a foot's reach
# below the body and a stroke across the whole canvas is about 1.9 long.
ANCHOR_Y = 152
ANCHOR_SCALE = 0.8


def drawing_panel():
    c = [0.5, 0.5]
    canvas = {"name": "drawable", "components": [
        {"type": "RectTransform", "sizeDelta": [CANVAS_SIZE, CANVAS_SIZE]},
        {"type": "Image", "color": "ffffff"},
        {"type": "XXLib.DrawableImage", "Pen_Colour": "1b2a3a", "Pen_Width": 8}]}
    frame = {"name": "frame", "components": [
        {"type": "RectTransform", "sizeDelta": [CANVAS_SIZE + 20, CANVAS_SIZE + 20]},
        {"type": "Image", "color": "ffffff33", "raycastTarget": False}]}
    render = {"name": "render_texture", "active": False, "components": [
        {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "sizeDelta": [160, 40],
         "anchoredPosition": [-90, -30]},
        {"type": "Image", "color": "00000066", "raycastTarget": False}],
        "children": [text("title", "LIVE", c, [160, 40], [0, 0], 28)]}
    hint = text("hint", "DRAW THE LEGS", c, [CANVAS_SIZE, 60], [0, CANVAS_SIZE / 2 + 40], 44, "1b2a3a")
    guide_line = {"name": "line", "components": [
        {"type": "RectTransform", "sizeDelta": [300, 12], "anchoredPosition": [0, -60]},
        {"type": "Image", "color": "1b2a3a55", "raycastTarget": False},
        {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [0, 1, 1], "scaleTo": [1, 1, 1],
         "duration": 1.2}]}
    hand = {"name": "hand", "components": [
        {"type": "RectTransform", "sizeDelta": [60, 60], "anchoredPosition": [-150, -90]},
        {"type": "Image", "color": "ffffffcc", "raycastTarget": False},
        {"type": "Actions", "actionType": "MoveTo", "moveFromPosition": [-150, -90, 0],
         "moveToPosition": [150, -90, 0], "duration": 1.2}],
        "children": [text("finger", "\u261d", c, [60, 60], [0, 0], 44, "1b2a3a")]}
    guide = {"name": "guide", "active": False, "components": [{"type": "RectTransform", "sizeDelta": [400, 300]}],
             "children": [guide_line, hand]}
    return {"name": "draw_panel", "active": False, "components": [
        ui_rect([0.5, 0], [CANVAS_SIZE + 40, CANVAS_SIZE + 140], [0, CANVAS_SIZE / 2 + 80])],
        "children": [frame, canvas, {"name": "anchor", "components": [
            {"type": "RectTransform", "sizeDelta": [10, 10], "anchoredPosition": [0, ANCHOR_Y]}],
            "scale": [ANCHOR_SCALE, ANCHOR_SCALE, ANCHOR_SCALE]},
            render, hint, guide]}


def canvas():
    c = [0.5, 0.5]
    main = upgrade_menu(button, text, text("title", "STOMPERY", c, [900, 160], [0, 0], 110, "ffffff"),
                        (("btn_upgrade_speed", "SPEED"), ("btn_upgrade_size", "TORQUE")))
    coins = coin_counter(text)
    bar = {"name": "progress", "components": [ui_rect([0.5, 1], [560, 50], [0, -200])], "children": [
        {"name": "back", "components": [{"type": "RectTransform", "sizeDelta": [560, 50]},
                                        {"type": "Image", "color": "00000055", "raycastTarget": False}]},
        {"name": "fore", "components": [{"type": "RectTransform", "sizeDelta": [560, 50]},
                                        {"type": "Image", "color": "ffd23f", "imageType": "Filled",
                                         "fillMethod": "Horizontal", "fillAmount": 0, "raycastTarget": False}]},
        {"name": "left", "components": [ui_rect(c, [90, 90], [-330, 0]), {"type": "Image", "color": "2fbf71"}],
         "children": [text("title", "1", c, [90, 90], [0, 0], 50)]},
        {"name": "right", "components": [ui_rect(c, [90, 90], [330, 0]), {"type": "Image", "color": "7f8c8d"}],
         "children": [text("title", "2", c, [90, 90], [0, 0], 50)]}]}
    set_buttons = settings_buttons(button, text)
    return {"name": "Canvas", "components": canvas_components(
        {"type": "stompery.Stompery", "world": "world", "drawableImage": "Canvas/draw_panel/drawable",
         "followCamera": "Main Camera", "renderCamera": "render_camera", "simpleRobot": "preview/robot",
         "previewCamera": "preview/camera", "progress": "Canvas/progress",
         "label_coins": "Canvas/coins/label_coins", "setButtonsParent": "Canvas/set_buttons",
         "guide": "Canvas/draw_panel/guide"}),
        "children": [main, bar, coins, drawing_panel(), set_buttons]}


def mask(*names):
    return sum(1 << LAYERS[n] for n in names)


def side_camera(name, position, extra, depth=0, culling=None, active=True):
    cam = {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 400,
           "backgroundColor": "9fdcff", "depth": depth}
    if culling is not None:
        cam["cullingMask"] = culling
    node = {"name": name, "position": position, "rotation": [15, -60, 0], "components": [cam] + extra}
    if not active:
        node["active"] = False
    return node


def scene():
    # Behind and to the right of the player's lane, looking ahead over both lanes.
    follow = {"type": "FollowCamera", "distanceAway": 19, "distanceUp": 10, "direction": [0.15, 0, -0.99],
              "targetOffset": [-3.5, 0, 7], "targetSmooth": 4, "cameraSmooth": 4}
    camera = side_camera("Main Camera", [8, 5, -5], [follow, {"type": "AudioListener"}],
                         culling=mask("Default", "road", "obstacle", "enemy", "door", "slope"))
    camera["tag"] = "MainCamera"
    camera["children"] = [{"name": "light", "rotation": [50, -40, 0], "components": [
        {"type": "Light", "intensity": 1.1}]}]
    render_follow = {"type": "FollowCamera", "distanceAway": 4, "distanceUp": 0.5, "direction": [1, 0, 0],
                     "targetOffset": [0, -0.8, 0], "targetSmooth": 8, "cameraSmooth": 8}
    render_camera = side_camera("render_camera", [4, 1, 0], [render_follow], depth=1,
                                culling=mask("road", "obstacle", "enemy", "door", "slope"))
    render_camera["components"][0]["rect"] = [0.3, 0.07, 0.4, 0.22]
    render_camera["components"][0]["enabled"] = False
    preview_robot = robot(layer="UI", preview=True, root="preview/robot")
    preview_robot["position"] = [0, 0, 0]
    # Frames the canvas's own scale (six units across its height), so the feet run along the drawn shape.
    preview_cam = {"name": "camera", "position": [5.2, -1.9, 0], "rotation": [0, -90, 0], "components": [
        {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 50,
         "backgroundColor": "f4f1e8", "depth": 2, "cullingMask": mask("UI"), "rect": [0.28, 0.09, 0.44, 0.25]}]}
    preview = {"name": "preview", "position": [200, 0, 0], "children": [preview_robot, preview_cam]}
    return {"name": GAME, "objects": [
        camera, render_camera,
        {"name": "render_settings", "components": [{"type": "RenderSettings", "ambientLight": "8c94a8"}]},
        {"name": "world"}, preview, canvas()]}


if __name__ == "__main__":
    for name, color in MATERIALS.items():
        write(GAME + "/materials/" + name, {"shader": "standard", "color": color})
    write(GAME + "/physics/grip", {"dynamicFriction": 1.0, "staticFriction": 1.2, "bounciness": 0,
                                   "frictionCombine": "Maximum", "bounceCombine": "Minimum"})
    write(GAME + "/prefabs/robot", robot())
    write(GAME + "/prefabs/start", start_piece())
    write(GAME + "/prefabs/end", end_piece())
    for name, node in pieces().items():
        write(GAME + "/prefabs/" + name, node)
    write(GAME + "/scene", scene())
