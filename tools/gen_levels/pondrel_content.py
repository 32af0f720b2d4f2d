#!/usr/bin/env python3
"""Writes the influencer runner's content: materials, the five rank models, the dollar, the level templates
and the scene, into assets/pondrel.

Run from anywhere: python3 tools/gen_levels/pondrel_content.py
A level is a road along a path of straight pieces and arcs, sampled every unit into a linear spline
("level/path"). Gates stand across the road in rows at a distance along the path: a pair (a GroupChecker with
one gate per lane, only the first one reached counts), a single gate in one lane, or a full-width gate no
runner can avoid. The last tenth of the path is free of gates and leads to the four finishing platforms.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from jsonfmt import dumps  # noqa: E402
from ui_nodes import canvas_components, rect, stretch  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
M = "pondrel/materials/"

ROAD_WIDTH = 4.4
LANE = 1.1
GATE_HEIGHT = 2.4
# Followers a gate of each type gives (the game's table).
GATE_VALUES = {1: 10, 2: -20, 3: 20, 4: -40, 5: 100, 6: 50, 7: -100}
RANK_NAMES = ["Nano", "Micro", "Mid-tier", "Macro", "Mega"]


def write(rel, obj):
    path = os.path.join(ASSETS, "pondrel", rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(obj) + "\n")


def r(x):
    return round(x, 3)


# ---- materials -----------------------------------------------------------------------------------------

FADE = {"ints": {"_SrcBlend": 5, "_DstBlend": 10, "_ZWrite": 0}, "keywords": ["_ALPHABLEND_ON"], "renderQueue": 3000}
MATERIALS = {
    "road_a": "f3d9e6", "road_b": "ead0f2", "kerb": "ff5fa2", "grass": "8fd694", "post": "ffffff",
    "stage_0": "c98b5a", "stage_1": "b9c3d0", "stage_2": "f2c94c", "stage_3": "7be0f0", "stage_top": "2b2d42",
    "light": "fff3b0", "skin": "f1c7a5", "skin_dark": "a8744f", "hair": "3b2a20", "black": "1d1d24",
    "gold": "ffcc33", "white": "fafafa",
    # rank outfits: shirt, trousers
    "shirt_0": "9aa3ad", "legs_0": "4a5568", "shirt_1": "4fc3f7", "legs_1": "34495e", "shirt_2": "ff7043",
    "legs_2": "263238", "shirt_3": "ab47bc", "legs_3": "1a1a2e", "shirt_4": "ffd54f", "legs_4": "fafafa",
    "cap": "e53935", "cape": "d81b60",
}


def materials():
    for name, color in MATERIALS.items():
        write("materials/" + name, {"shader": "standard", "color": color})
    write("materials/gate_plus", dict({"shader": "standard", "color": "3ddc8488"}, **FADE))
    write("materials/gate_minus", dict({"shader": "standard", "color": "ff4d5a88"}, **FADE))


def shape(name, mesh, material, pos, scale, rot=None, layer=None, extra=None):
    node = {"name": name, "position": [r(v) for v in pos], "scale": [r(v) for v in scale], "components": [
        {"type": "MeshFilter", "mesh": "primitives/" + mesh},
        {"type": "MeshRenderer", "materials": [M + material]}] + (extra or [])}
    if rot:
        node["rotation"] = [r(v) for v in rot]
    if layer:
        node["layer"] = layer
    return node


def world_label(name, text, pos, size=90, scale=0.01, color="ffffff", box=(400, 140)):
    return {"name": name, "position": [r(v) for v in pos], "scale": scale, "components": [
        {"type": "RectTransform", "sizeDelta": list(box)}, {"type": "Canvas", "renderMode": "WorldSpace"}],
        "children": [{"name": "title", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Text", "text": text, "fontSize": size, "fontStyle": "Bold", "alignment": "MiddleCenter",
             "horizontalOverflow": "Overflow", "color": color, "raycastTarget": False}]}]}


# ---- the five rank models -------------------------------------------------------------------------------

HEAD = "hips/spine/spine2/head/head_mesh"
CHEST = "hips/spine/spine2/spine2_mesh"


def person(rank):
    """The shared humanoid in the rank's outfit; "on_head" and "on_spine2" hold what the runner fixes to
    those bones when it is set up."""
    shirt, legs = "shirt_%d" % rank, "legs_%d" % rank
    overrides = [{"path": "", "components": {"Animator": {"controller": "characters/humanoid_animator"}}}]
    for bone in ["hips/hips_mesh", "hips/spine/spine_mesh", CHEST,
                 "hips/spine/spine2/upper_arm_l/upper_arm_l_mesh", "hips/spine/spine2/upper_arm_r/upper_arm_r_mesh"]:
        overrides.append({"path": bone, "components": {"MeshRenderer": {"materials": [M + shirt]}}})
    for side in "lr":
        overrides.append({"path": "hips/spine/spine2/upper_arm_%s/lower_arm_%s/lower_arm_%s_mesh" % (side, side, side),
                          "components": {"MeshRenderer": {"materials": [M + (shirt if rank >= 2 else "skin")]}}})
        for bone in ["hips/upper_leg_%s/upper_leg_%s_mesh" % (side, side),
                     "hips/upper_leg_%s/lower_leg_%s/lower_leg_%s_mesh" % (side, side, side)]:
            overrides.append({"path": bone, "components": {"MeshRenderer": {"materials": [M + legs]}}})
    skin = "skin_dark" if rank in (1, 3) else "skin"
    overrides.append({"path": HEAD, "components": {"MeshRenderer": {"materials": [M + skin]}}})
    # Head wear in the head bone's space (the head's centre is 0.15 above the bone).
    head = [shape("hair", "sphere", "hair", [0, 0.2, -0.02], [0.31, 0.2, 0.31])]
    chest = []
    if rank == 1:
        head = [shape("cap", "cylinder", "cap", [0, 0.27, 0], [0.32, 0.06, 0.32]),
                shape("brim", "cube", "cap", [0, 0.22, 0.17], [0.26, 0.02, 0.14])]
    if rank >= 2:
        head.append(shape("glasses_l", "cube", "black", [-0.07, 0.17, 0.14], [0.1, 0.05, 0.03]))
        head.append(shape("glasses_r", "cube", "black", [0.07, 0.17, 0.14], [0.1, 0.05, 0.03]))
    if rank >= 3:
        chest.append(shape("chain", "cube", "gold", [0, 0.17, 0.115], [0.14, 0.16, 0.02], rot=[0, 0, 45]))
    if rank == 3:
        head.append(shape("headphones", "cube", "black", [0, 0.24, 0], [0.36, 0.05, 0.08]))
    if rank == 4:
        head.append(shape("crown", "cylinder", "gold", [0, 0.33, 0], [0.22, 0.06, 0.22]))
        for i, a in enumerate(range(0, 360, 72)):
            x, z = 0.09 * math.sin(math.radians(a)), 0.09 * math.cos(math.radians(a))
            head.append(shape("crown_tip_%d" % i, "cube", "gold", [x, 0.4, z], [0.04, 0.08, 0.04], rot=[0, a, 0]))
        chest.append(shape("cape", "cube", "cape", [0, -0.05, -0.13], [0.4, 0.6, 0.02], rot=[-8, 0, 0]))
    s = 1 + 0.04 * rank
    return {"template": "characters/humanoid", "name": "person_%d" % rank, "active": rank == 0,
            "scale": [r(s), r(s), r(s)], "overrides": overrides,
            "children": [{"name": "on_head", "position": [0, 1.42, 0], "children": head},
                         {"name": "on_spine2", "position": [0, 1.16, 0], "children": chest}]}


def streamer():
    sparkle = {"name": "particle", "active": False, "position": [0, 1.2, 0], "rotation": [-90, 0, 0], "components": [
        {"type": "ParticleSystem", "duration": 0.6, "looping": False, "playOnAwake": False, "startLifetime": 0.8,
         "startSpeed": 4, "startSize": 0.12, "startColors": ["ffd54f", "ff5fa2", "4fc3f7", "ffffff"],
         "gravityModifier": 0.5, "fadeOut": True, "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 40}]},
         "shape": {"shapeType": "Sphere", "radius": 0.4}}]}
    return {"name": "streamer", "layer": "person", "components": [
        {"type": "RigidBody", "mass": 60, "constraints": "FreezeRotation", "collisionDetectionMode": "ContinuousDynamic"},
        {"type": "CapsuleCollider", "center": [0, 0.9, 0], "radius": 0.3, "height": 1.8},
        {"type": "AnimatorUpdate", "animator": "./characters/person_0", "rigidbody": ".", "groundLayer": 256},
        {"type": "PersonController", "control_mode": "SLIDE_FOR_LEFTRIGHT_MODE", "speed": 5,
         "leftRightSpeed": 1.2, "constrainToSpline": True, "moveDistanceLimit": ROAD_WIDTH / 2 - 0.5},
        {"type": "pondrel.Streamer"}],
        "children": [{"name": "characters", "children": [person(i) for i in range(5)]}, sparkle]}


# ---- levels -------------------------------------------------------------------------------------------

class Path:
    """A path of straight pieces and arcs from the origin along +z, sampled every unit."""

    def __init__(self):
        self.points = [(0.0, 0.0)]
        self.heading = 0.0  # radians from +z toward +x

    def straight(self, length):
        x, z = self.points[-1]
        n = max(1, int(round(length)))
        for i in range(1, n + 1):
            d = length * i / n
            self.points.append((x + d * math.sin(self.heading), z + d * math.cos(self.heading)))
        return self

    def turn(self, degrees, radius):
        """An arc turning right (positive) or left (negative)."""
        arc = abs(math.radians(degrees)) * radius
        n = max(2, int(round(arc)))
        step = math.radians(degrees) / n
        chord = 2 * radius * math.sin(abs(step) / 2)
        for _ in range(n):
            self.heading += step / 2
            x, z = self.points[-1]
            self.points.append((x + chord * math.sin(self.heading), z + chord * math.cos(self.heading)))
            self.heading += step / 2
        return self

    def length(self):
        return sum(math.dist(a, b) for a, b in zip(self.points, self.points[1:]))

    def at(self, s):
        """Point and heading (degrees) at distance s."""
        for a, b in zip(self.points, self.points[1:]):
            d = math.dist(a, b)
            if s <= d or b is self.points[-1]:
                t = min(1.0, s / d) if d > 0 else 0
                p = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
                return p, math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
            s -= d
        raise ValueError("empty path")


def gate_template(width):
    return {"name": "gate", "components": [
        {"type": "BoxCollider", "isTrigger": True, "center": [0, GATE_HEIGHT / 2, 0], "size": [width, GATE_HEIGHT, 0.4]},
        {"type": "pondrel.ObstacleObject", "gateType": 1}],
        "children": [
            shape("panel", "cube", "gate_plus", [0, GATE_HEIGHT / 2, 0], [width - 0.1, GATE_HEIGHT - 0.2, 0.04]),
            shape("post_l", "cube", "post", [-width / 2, GATE_HEIGHT / 2 + 0.1, 0], [0.1, GATE_HEIGHT + 0.2, 0.1]),
            shape("post_r", "cube", "post", [width / 2, GATE_HEIGHT / 2 + 0.1, 0], [0.1, GATE_HEIGHT + 0.2, 0.1]),
            shape("top", "cube", "post", [0, GATE_HEIGHT + 0.15, 0], [width + 0.1, 0.1, 0.1]),
            world_label("ui", "+10", [0, GATE_HEIGHT * 0.6, -0.05], size=80, box=(int(width * 100), 160))]}


def gate(name, kind, x, full=False):
    """An instance of the lane-wide (or road-wide) gate of `kind`, its value on its face."""
    value = GATE_VALUES.get(kind, 0)
    text = ("+%d" % value) if value > 0 else ("%d" % value)
    return {"template": "pondrel/prefabs/" + ("gate_full" if full else "gate"), "name": name,
            "position": [r(x), 0, 0], "overrides": [
                {"path": "", "components": {"pondrel.ObstacleObject": {"gateType": kind}}},
                {"path": "panel", "components": {"MeshRenderer": {
                    "materials": [M + ("gate_plus" if value > 0 else "gate_minus")]}}},
                {"path": "ui/title", "components": {"Text": {"text": text}}}]}


def road_piece():
    """A unit of road with its kerbs; instances stretch it along z to the length of a path segment."""
    return {"name": "road_piece", "children": [
        shape("road", "cube", "road_a", [0, -0.05, 0], [ROAD_WIDTH, 0.1, 1]),
        shape("kerb_l", "cube", "kerb", [-(ROAD_WIDTH / 2 + 0.1), 0, 0], [0.2, 0.16, 1]),
        shape("kerb_r", "cube", "kerb", [ROAD_WIDTH / 2 + 0.1, 0, 0], [0.2, 0.16, 1])]}


def level_end():
    """The four finishing platforms across the end of the path, each a stage a little bigger and higher."""
    platforms = []
    for k in range(4):
        height = 0.35 + 0.3 * k
        radius = 0.9 + 0.15 * k
        x = (k - 1.5) * 3.0
        stage = [shape("stage", "cylinder", "stage_%d" % k, [0, -height / 2, 0], [radius * 2, height / 2, radius * 2],
                       layer="road", extra=[{"type": "BoxCollider", "size": [0.75, 2, 0.75]}]),
                 shape("top", "cylinder", "stage_top", [0, 0.005, 0], [radius * 1.8, 0.01, radius * 1.8]),
                 world_label("label", RANK_NAMES[k + 1] if k else "Nano / Micro", [0, -height / 2, -radius - 0.02],
                             size=60, color="ffffff", box=(300, 100))]
        if k >= 2:
            for side in (-1, 1):
                stage.append(shape("lamp_%d" % (side + 1), "cube", "post", [side * radius, 0.9, 0.3], [0.08, 1.8, 0.08]))
                stage.append(shape("bulb_%d" % (side + 1), "sphere", "light", [side * radius, 1.85, 0.3], [0.2, 0.2, 0.2]))
        if k == 3:
            stage.append(shape("screen", "cube", "stage_3", [0, 1.6, radius], [radius * 2, 1.5, 0.08]))
        platforms.append({"name": "platform_%d" % k, "position": [r(x), r(height), 3.0], "children": stage})
    return {"name": "level_end", "children": platforms}


def level(path, rows, speed):
    """`rows`: (distance, kind, args): ("pair", left, right), ("single", type, side -1 or 1), ("full", type)."""
    length = path.length()
    children = []
    road = []
    for i, (a, b) in enumerate(zip(path.points, path.points[1:])):
        mid = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        yaw = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
        piece = {"template": "pondrel/prefabs/road_piece", "name": "road_%d" % i, "position": [r(mid[0]), 0, r(mid[1])],
                 "rotation": [0, r(yaw), 0], "scale": [1, 1, r(math.dist(a, b) + 0.12)]}
        if i % 2:
            piece["overrides"] = [{"path": "road", "components": {"MeshRenderer": {"materials": [M + "road_b"]}}}]
        road.append(piece)
    end, end_yaw = path.at(length)
    road.append({"template": "pondrel/prefabs/level_end", "position": [r(end[0]), 0, r(end[1])],
                 "rotation": [0, r(end_yaw), 0]})
    xs = [p[0] for p in path.points]
    zs = [p[1] for p in path.points]
    x0, x1, z0, z1 = min(xs) - 14, max(xs) + 14, min(zs) - 14, max(zs) + 20
    children.append({"name": "ground", "layer": "road", "position": [r((x0 + x1) / 2), -1.0, r((z0 + z1) / 2)],
                     "scale": [r(x1 - x0), 2, r(z1 - z0)], "components": [{"type": "BoxCollider"}]})
    children.append(shape("grass", "cube", "grass", [(x0 + x1) / 2, -0.12, (z0 + z1) / 2], [x1 - x0, 0.1, z1 - z0]))
    children.append({"name": "road", "children": road})
    children.append({"name": "path", "components": [
        {"type": "Spline", "splineType": "Linear", "points": [[r(x), 0, r(z)] for x, z in path.points]}]})
    assert all(s < 0.85 * length for s, _, _ in rows), "gates past the path's end"
    gates = []
    for i, (s, kind, args) in enumerate(rows):
        p, yaw = path.at(s)
        node = {"name": "row_%d" % i, "position": [r(p[0]), 0, r(p[1])], "rotation": [0, r(yaw), 0]}
        if kind == "pair":
            node["components"] = [{"type": "pondrel.GroupChecker"}]
            node["children"] = [gate("gate_l", args[0], -LANE), gate("gate_r", args[1], LANE)]
        elif kind == "single":
            node["children"] = [gate("gate", args[0], LANE * args[1])]
        else:
            node["children"] = [gate("gate", args[0], 0, full=True)]
        gates.append(node)
    children.append({"name": "gates", "children": gates})
    children.append({"template": "pondrel/prefabs/streamer", "overrides": [
        {"path": "", "components": {"PersonController": {"speed": speed, "spline": "level/path"}}}]})
    return {"name": "level", "children": children}


# Gate rows: a winning line and a losing line exist on every level; later levels turn more, run faster,
# force more losses on the runner and offer pairs with nothing good in them.
def level_0():
    path = Path().straight(30).turn(25, 24).straight(14).turn(-25, 24).straight(44)
    rows = [(14, "pair", (1, 2)), (26, "single", (3, 1)), (40, "pair", (4, 6)), (54, "pair", (3, 7)),
            (68, "pair", (5, 2))]
    return level(path, rows, 5.0)


def level_1():
    path = Path().straight(22).turn(40, 18).straight(14).turn(-70, 16).straight(16).turn(30, 20).straight(42)
    rows = [(12, "pair", (2, 3)), (24, "full", (2,)), (36, "pair", (6, 4)), (48, "single", (7, -1)),
            (60, "pair", (1, 5)), (72, "full", (4,)), (84, "pair", (7, 6))]
    return level(path, rows, 5.5)


def level_2():
    path = (Path().straight(18).turn(-45, 15).straight(10).turn(80, 14).straight(12).turn(-60, 14).straight(12)
            .turn(25, 20).straight(50))
    rows = [(11, "pair", (1, 2)), (22, "full", (4,)), (33, "pair", (7, 6)), (44, "single", (4, 1)),
            (55, "pair", (2, 4)), (66, "pair", (5, 3)), (77, "full", (7,)), (88, "pair", (6, 1)),
            (99, "pair", (4, 5))]
    return level(path, rows, 6.0)


LEVELS = [level_0, level_1, level_2]


# ---- templates and the scene -------------------------------------------------------------------------

def label(name, text, size, pos=(0, 0), box=(900, 140), color="ffffff", align="MiddleCenter", anchor=(0.5, 0.5),
          pivot=None):
    return {"name": name, "components": [
        rect(box, pos, anchor, pivot),
        {"type": "Text", "text": text, "fontSize": size, "fontStyle": "Bold", "alignment": align,
         "horizontalOverflow": "Overflow", "color": color, "raycastTarget": False}]}


def image(name, size, pos, color, anchor=(0.5, 0.5), children=None, pivot=None):
    node = {"name": name, "components": [rect(size, pos, anchor, pivot),
                                         {"type": "Image", "color": color, "raycastTarget": False}]}
    if children:
        node["children"] = children
    return node


def dollar():
    write("prefabs/dollar", image("dollar", (110, 64), (0, 0), "2e9d4f", children=[
        image("inner", (92, 48), (0, 0), "43c06a"), label("sign", "$", 44, box=(110, 64))]))


def comment_item():
    return {"name": "comment_item", "components": [
        rect((760, 56), (0, 0), pivot=(0, 0)),
        {"type": "Image", "color": "00000055", "raycastTarget": False},
        {"type": "HorizontalLayoutGroup", "spacing": 14, "childAlignment": "MiddleLeft",
         "childForceExpandWidth": False, "childForceExpandHeight": False, "childControlWidth": True,
         "childControlHeight": False}],
        "children": [
            {"name": "avatar", "components": [rect((46, 46)), {"type": "Image", "color": "ffffffaa",
                                                               "raycastTarget": False},
                                              {"type": "LayoutElement", "preferredWidth": 46}]},
            {"name": "title", "components": [
                rect((680, 56)), {"type": "Text", "text": "", "fontSize": 42, "alignment": "MiddleLeft",
                                  "horizontalOverflow": "Overflow", "color": "ffffff", "raycastTarget": False}]}]}


def livestream():
    header = {"name": "header", "components": [rect((1080, 200), (0, -250), (0.5, 1))], "children": [
        image("avatar", (120, 120), (-440, 0), "ff5fa2", children=[label("initial", "P", 70, box=(120, 120))]),
        label("title", "Viewer:\n100", 44, (-200, 0), (300, 140), align="MiddleLeft"),
        image("live", (140, 64), (330, 20), "e53935", children=[label("text", "LIVE", 40, box=(140, 64))]),
        image("dot_back", (70, 70), (450, 20), "00000088")]}
    # The seconds left, over its dark disc in the header.
    dot = {"name": "dot", "components": [rect((70, 70), (450, -230), (0.5, 1)),
                                         {"type": "Text", "text": "5", "fontSize": 44, "fontStyle": "Bold",
                                          "alignment": "MiddleCenter", "color": "ffffff", "raycastTarget": False},
                                         {"type": "CountDownText", "seconds": 5}]}
    comments = {"name": "comments", "components": [rect((760, 480), (-120, 520), (0.5, 0)), {"type": "RectMask2D"}],
                "children": [{"name": "content", "components": [rect((0, 0), (-250, -230))],
                              "children": [comment_item()]}]}
    gift = image("gift", (130, 130), (400, -700), "ff5fa2", children=[
        image("ribbon_v", (24, 130), (0, 0), "ffd54f"), image("ribbon_h", (130, 24), (0, 0), "ffd54f")])
    counter = image("dollar", (220, 80), (400, 560), "00000088", children=[
        image("icon", (64, 40), (-60, 0), "43c06a"),
        label("title", "0", 50, (40, 0), (120, 80), align="MiddleLeft")])
    return {"name": "livestream", "active": False, "components": [stretch()], "children": [
        header, dot, comments, {"name": "flydollarparent", "components": [stretch()]}, gift, counter]}


def plate():
    """The follower plate over the runner: rank name, count and the fill of the rank's band."""
    return {"name": "ui", "position": [0, 2.6, 0], "scale": 0.0032, "components": [
        {"type": "RectTransform", "sizeDelta": [420, 180]}, {"type": "Canvas", "renderMode": "WorldSpace"}],
        "children": [
            {"name": "back", "components": [rect((400, 54), (0, -40)), {"type": "Image", "color": "000000aa",
                                                                      "raycastTarget": False}]},
            {"name": "fore", "components": [rect((392, 46), (0, -40)),
                                            {"type": "Image", "color": "ff5fa2", "imageType": "Filled",
                                             "fillMethod": "Horizontal", "fillOrigin": 0, "raycastTarget": False}]},
            label("level", "Nano", 60, (0, 30), (420, 70), color="2b2d42"),
            label("number", "100", 44, (0, -40), (400, 54))]}


def settings_buttons():
    return {"name": "top_buttons", "components": [stretch()], "children": [
        {"name": "coins", "components": [rect((300, 100), (190, -70), (0, 1))], "children": [
            image("icon", (80, 80), (-90, 0), "ffd23f"),
            label("title", "0", 60, (40, 0), (180, 100), align="MiddleLeft")]},
        {"template": "prefabs/ui/settings"},
        {"template": "prefabs/ui/button", "name": "btn_debug", "overrides": [
            {"path": "", "components": {"RectTransform": {"sizeDelta": [140, 100], "anchoredPosition": [-450, 760]},
                                        "Image": {"color": "444444c0"}}},
            {"path": "title", "components": {"Text": {"text": "Dbg", "fontSize": 40}}}]}]}


def scene():
    canvas = {"name": "Canvas", "components": canvas_components(
        {"type": "pondrel.Pondrel", "world": "world", "levelLabel": "Canvas/level", "followCamera": "Main Camera",
         "levelCount": len(LEVELS), "cameraTarget": "camera_target",
         "commentItem": "Canvas/livestream/comments/content/comment_item"}),
        "children": [
            {"template": "prefabs/ui/level_label"},
            settings_buttons(),
            livestream(),
            {"template": "prefabs/ui/panel_normal"},
            {"template": "prefabs/ui/panel_success"},
            {"template": "prefabs/ui/panel_failed"},
            {"template": "prefabs/ui/debug_pannel"},
            label("hint", "Hold and slide to steer\nGreen gates bring followers", 50, (0, 300), (1000, 160),
                  anchor=(0.5, 0))]}
    camera = {"name": "Main Camera", "tag": "MainCamera", "position": [0, 2.5, -4.7], "rotation": [12, 0, 0],
              "components": [
                  {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.2, "farClipPlane": 300,
                   "backgroundColor": "bfe6ff"},
                  {"type": "FollowCamera", "cameraTarget": "camera_target", "useCameraTargetSpace": True,
                   "direction": [0, 0, -1], "distanceAway": 4.66, "distanceUp": 2.49, "targetOffset": [0, 2, 0],
                   "targetSmooth": 100, "cameraSmooth": 100},
                  {"type": "AudioListener"}]}
    light = {"name": "sun", "rotation": [45, -30, 0], "components": [{"type": "Light", "intensity": 1.1}]}
    look = {"name": "render_settings", "components": [{"type": "RenderSettings", "ambientLight": "9aa0b8"}]}
    target = {"name": "camera_target", "children": [plate()]}
    world = {"name": "world", "children": [{"name": "level_parent"}]}
    return {"name": "pondrel", "objects": [camera, light, look, target, world, canvas]}


def main():
    materials()
    dollar()
    write("prefabs/streamer", streamer())
    write("prefabs/gate", gate_template(ROAD_WIDTH / 2 - 0.1))
    write("prefabs/gate_full", gate_template(ROAD_WIDTH))
    write("prefabs/road_piece", road_piece())
    write("prefabs/level_end", level_end())
    for i, make in enumerate(LEVELS):
        write("prefabs/level_%d" % i, make())
    write("scene", scene())


if __name__ == "__main__":
    main()
