#!/usr/bin/env python3
"""Writes the knife-throwing game's content: the knife and level templates, materials and the scene.

A course is a row of cutting boards in the x-y plane (the camera looks along +z). Each throw is designed
with the horizontal speed AIM_VX: gates and bricks are placed on the arc from one board's knife to the
next board's top, so the designed throw passes them.
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "carvenne")
G = 9.81
AIM_VX = 5.0
BOARD_H = 2.2        # a board block spans its origin +- BOARD_H / 2
KNIFE_Y = 1.25       # a stuck knife's height above its board's origin
BOX_W, BOX_H = 1.5, 1.2
M = "carvenne/materials/"


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def r3(v):
    return [round(x, 3) for x in v]


def cube(name, pos, scale, material, rot=None):
    o = {"name": name, "position": r3(pos), "scale": r3(scale),
         "components": [{"type": "MeshFilter", "mesh": "primitives/cube"}, {"type": "MeshRenderer", "material": M + material}]}
    if rot:
        o["rotation"] = rot
    return o


def label(pos, size=0.6, color="ffffff"):
    return {"name": "title", "position": r3(pos), "components": [
        {"type": "RichTextMesh", "text": "", "characterSize": size, "color": color}]}


def materials():
    for name, color in {
        "wood": "b07a48", "wood_top": "d9a86c", "blade": "d8dde3", "handle": "3b2a20", "ground": "6fae5a",
        "gate_multi": "3f8de060", "gate_plus": "45c46a60", "post": "f0f0f0", "brick": "b4533a",
        "brick_dark": "8a3c2a", "box": "f2c14e", "box_dark": "d9902f", "pedestal": "8c8c96",
    }.items():
        m = {"shader": "transparent" if len(color) == 8 else "standard", "color": color}
        write("materials/%s.json" % name, m)


def knife_object(name, pos):
    """A knife pointing along +x: a rigid body (kinematic until thrown) with its collider on "rocket"."""
    return {"name": name, "layer": "rocket", "position": r3(pos), "components": [
        {"type": "BoxCollider", "size": [0.8, 0.12, 0.12]},
        {"type": "RigidBody", "isKinematic": True, "useGravity": True, "mass": 0.2, "maxAngularVelocity": 20},
        {"type": "carvenne.Knife"}],
        "children": [cube("blade", [0.12, 0, 0], [0.56, 0.1, 0.03], "blade"),
                     cube("handle", [-0.27, 0, 0], [0.26, 0.12, 0.08], "handle")]}


def board(x, h, width, knives=0, first=False):
    """A cutting board block at (x, h); its only children are its knives."""
    kids = []
    for i in range(knives):
        z = (i - (knives - 1) / 2) * 0.35
        kids.append(knife_object("knife" if first and i == 0 else "knife_%d" % i, [(i % 2) * 0.3 - 0.15, KNIFE_Y, z]))
    b = {"name": "board", "position": r3([x, h, 0]), "components": [
        {"type": "RoundedBox", "width": width, "height": BOARD_H, "length": 1.6, "radius": 0.12},
        {"type": "MeshRenderer", "material": M + "wood"},
        {"type": "BoxCollider", "size": [width, BOARD_H, 1.6]},
        {"type": "CuttingBoard"}], "children": kids}
    top = cube("board_top", [x, h + BOARD_H / 2 + 0.01, 0], [width - 0.1, 0.04, 1.5], "wood_top")
    pedestal = cube("pedestal", [x, (h - BOARD_H / 2) / 2, 0], [0.6, max(0.05, h - BOARD_H / 2), 0.6], "pedestal")
    return [b, top, pedestal]


def arc_point(start, end, frac):
    """The designed throw from `start` to `end` at AIM_VX, at a fraction of its horizontal way."""
    t_total = (end[0] - start[0]) / AIM_VX
    vy = (end[1] - start[1] + 0.5 * G * t_total * t_total) / t_total
    t = t_total * frac
    return [start[0] + AIM_VX * t, start[1] + vy * t - 0.5 * G * t * t]


def gate(pos, kind, value):
    mat = "gate_plus" if kind == "MT_PLUS" else "gate_multi"
    return {"name": "gate", "position": r3(pos), "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [0.5, 2.6, 2.0]},
        {"type": "carvenne.Multiplier", "multiplierType": kind, "value": value}],
        "children": [cube("panel", [0, 0, 0.9], [1.1, 2.6, 0.05], mat),
                     cube("post_left", [-0.6, 0, 0.9], [0.12, 2.8, 0.12], "post"),
                     cube("post_right", [0.6, 0, 0.9], [0.12, 2.8, 0.12], "post"),
                     cube("post_top", [0, 1.4, 0.9], [1.32, 0.12, 0.12], "post"),
                     label([0, 1.95, 0.8], 0.9)]}


def brick(pos):
    """A brick across the arc; its half "1" falls away (a body with a trigger shape: it falls through)."""
    half = {"name": "1", "position": [0, 0.45, 0], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [0.5, 0.9, 1.2]},
        {"type": "RigidBody", "isKinematic": True, "useGravity": True}],
        "children": [cube("mesh", [0, 0, 0], [0.5, 0.9, 1.2], "brick")]}
    return {"name": "brick", "position": r3(pos), "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [0.5, 1.8, 1.4]},
        {"type": "carvenne.BrickTrigger"}],
        "children": [cube("0", [0, -0.45, 0], [0.5, 0.9, 1.2], "brick_dark"), half]}


def end_level(x0, count):
    boxes = []
    for i in range(count):
        x = x0 + i * BOX_W
        boxes.append({"name": "box_%d" % (i + 1), "position": [round(x, 3), BOX_H / 2, 0], "components": [
            {"type": "BoxCollider", "size": [BOX_W - 0.1, BOX_H, 1.6]},
            {"type": "carvenne.BonusBox", "index": i}],
            "children": [cube("mesh", [0, 0, 0], [BOX_W - 0.1, BOX_H, 1.6], "box" if i % 2 == 0 else "box_dark"),
                         label([0, 0.05, -0.85], 0.55, "4a2a10")]})
    return {"name": "end_level", "children": boxes}


def ground(length):
    return {"name": "ground", "position": [length / 2 - 4, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [length, 1, 8]},
        {"type": "carvenne.GroundTrigger"}],
        "children": [cube("mesh", [0, 0, 0], [length, 1, 8], "ground")]}


def knife_at(b):
    return [b[0], b[1] + KNIFE_Y]


def top_of(b):
    return [b[0], b[1] + BOARD_H / 2 + 0.1]


def level(index, boards, pieces, boxes_x, boxes=5):
    """boards: (x, h, width, knives); pieces: (throw index, fraction, "gate"/"brick", type, value)."""
    objs = []
    for i, (x, h, w, k) in enumerate(boards):
        objs += board(x, h, w, k, first=(i == 0))
    targets = [(b[0], b[1]) for b in boards] + [(boxes_x + BOX_W, 0)]
    for throw, frac, what, kind, value in pieces:
        s = knife_at(targets[throw])
        e = top_of(targets[throw + 1]) if throw + 1 < len(boards) else [targets[throw + 1][0], BOX_H + 0.1]
        p = arc_point(s, e, frac) + [0]
        objs.append(gate(p, kind, value) if what == "gate" else brick(p))
    objs.append(end_level(boxes_x, boxes))
    objs.append(ground(boxes_x + boxes * BOX_W + 12))
    write("prefabs/level_%d.json" % index, {"name": "level", "children": objs})


def levels():
    # One knife, one doubling gate, wide boards.
    level(0, [(0, 1, 3.0, 1), (7, 1, 3.0, 0)], [(0, 0.5, "gate", "MT_MULTI", 2)], 12.5)
    # Two knives, a raised board, a brick before the last gate.
    level(1, [(0, 1, 3.0, 2), (8, 2, 2.6, 0)],
          [(0, 0.5, "gate", "MT_PLUS", 2), (1, 0.3, "brick", None, 0), (1, 0.62, "gate", "MT_MULTI", 3)], 15)
    # One knife: the gate must come before the brick; narrower boards, three throws.
    level(2, [(0, 1, 2.6, 1), (7.5, 2.5, 2.2, 0), (14.5, 1.5, 2.2, 0)],
          [(0, 0.3, "gate", "MT_MULTI", 3), (0, 0.7, "brick", None, 0), (1, 0.5, "gate", "MT_PLUS", 2),
           (2, 0.35, "brick", None, 0), (2, 0.7, "gate", "MT_MULTI", 2)], 20, 4)


def knife_template():
    k = knife_object("knife", [0, 0, 0])
    write("prefabs/knife.json", k)


def scene():
    hint = {"name": "hint", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [1000, 160],
         "anchoredPosition": [0, 220]},
        {"type": "Text", "text": "Drag sideways to aim, release to throw", "fontSize": 50,
         "alignment": "MiddleCenter", "color": "ffffff", "raycastTarget": False}]}
    controller = {"name": "controller", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "CarvenneMain", "world": "world", "levelLabel": "Canvas/controller/level",
         "followCamera": "Main Camera"}],
        "children": [{"template": "prefabs/ui/level_label"}, hint,
                     {"template": "prefabs/ui/panel_success"}, {"template": "prefabs/ui/panel_failed"},
                     {"template": "prefabs/ui/panel_normal"}, {"template": "prefabs/ui/settings"}]}
    write("scene.json", {"name": "carvenne", "objects": [
        {"name": "settings", "components": [{"type": "RenderSettings", "ambientLight": [0.5, 0.5, 0.55, 1]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [3, 5, -14],
         "components": [{"type": "Camera", "fieldOfView": 55, "backgroundColor": "a9d4f0"},
                        {"type": "FollowCamera", "cameraTarget": "camera_target", "direction": [0, 0, -1],
                         "distanceAway": 21, "distanceUp": 3, "targetOffset": [3.5, 1, 0],
                         "targetSmooth": 3, "cameraSmooth": 3}]},
        {"name": "sun", "rotation": [45, 30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "camera_target", "position": [0, 2.25, 0], "components": [
            {"type": "CameraTarget", "smoothx": 0.15, "smoothy": 0.15, "smoothz": 0.15},
            {"type": "Projectile", "mode": "PM_Y", "minSpeed": 1, "maxSpeed": 20, "ballCount": 14,
             "timeInterval": 0.1, "color": "ffffffff", "ballScale": 0.35, "_currentVelocity": [AIM_VX, 6.9, 0]}]},
        {"name": "world", "children": [{"name": "level_parent"}]},
        {"name": "Canvas", "layer": "UI", "components": [
            {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
            {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0},
            {"type": "AudioSource"}],
         "children": [controller]}]})


if __name__ == "__main__":
    materials()
    knife_template()
    levels()
    scene()
