#!/usr/bin/env python3
"""Writes the balloon-flight duel's content: the race scene (assets/fistrel/scene.json), its materials, the
racer and balloon templates (assets/prefabs/fistrel/) and the ten balloon colours
(assets/materials/balloon_colors/0..9).

Run from anywhere: python3 tools/gen_levels/fistrel_content.py
The course runs along +z with the road top at y = 0: two lanes (the player's at x = -1.5, the rival's at
x = 1.5), balloon pickups in both lanes, hurdles ("obstacle") each followed by a gap over the water
("obstacle" too, so a fall ends the race), and the sixteen finishing stairs ("sensor"), each one step
higher than the last. A racer's pivot sits 1 above its feet, so its 1.2-unit ground probes reach the road.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from jsonfmt import dumps  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")

LANES = (-1.5, 1.5)
ROAD_WIDTH = 7.0
STAIR_COUNT = 16
STAIR_LENGTH = 3.0
STAIR_RISE = 0.6

# The course: road pieces (z0, z1), hurdles at z, pickups at z (in both lanes).
ROADS = [(-8, 36), (46, 96), (108, 150)]
HURDLES = [30, 90, 142]
# Pickups at z in both lanes, and extra ones in the player's lane only: a player who flies well gets further.
PICKUPS = [10, 13, 16, 72, 75, 78, 128, 131]
PLAYER_PICKUPS = [19, 81, 134]
STAIRS_FROM = 150


def write(rel, obj):
    path = os.path.join(ASSETS, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(obj) + "\n")


def r(x):
    return round(x, 3)


def mat(name):
    return "fistrel/materials/" + name


# ---- materials -----------------------------------------------------------------------------------------

MATERIALS = {
    "road": "6d7b99", "road_edge": "4b5670", "hurdle": "e84a3c", "hurdle_stripe": "ffffff", "water": "2f8fd8",
    "stair_a": "f5c542", "stair_b": "f29f3d", "skin": "ffd0a6", "shirt": "3fa7f5", "pants": "2d3e75",
    "board": "30343f", "wheel": "f2f2f2", "crown": "ffcc00", "finish": "ffffff", "finish_post": "e84a3c",
}
BALLOON_COLORS = ["ff3b30", "ff9500", "ffcc00", "34c759", "00c7be", "30b0ff", "5856d6", "af52de", "ff2d92",
                  "ff6f61"]


def materials():
    for name, color in MATERIALS.items():
        write("fistrel/materials/" + name, {"shader": "standard", "color": color})
    for i, color in enumerate(BALLOON_COLORS):
        write("materials/balloon_colors/%d" % i, {"shader": "standard", "color": color})


# ---- templates -----------------------------------------------------------------------------------------

def shape(name, mesh, material, pos, scale, rot=None, extra=None, layer=None):
    node = {"name": name, "position": pos, "scale": scale, "components": [
        {"type": "MeshFilter", "mesh": "primitives/" + mesh},
        {"type": "MeshRenderer", "materials": [mat(material)]}] + (extra or [])}
    if rot:
        node["rotation"] = rot
    if layer:
        node["layer"] = layer
    return node


def part(name, mesh, material, pos, scale, collider, mass, rot=None):
    """A ragdoll part: kinematic until the racer dies."""
    return shape(name, mesh, material, pos, scale, rot,
                 [{"type": "RigidBody", "mass": mass, "isKinematic": True}, collider], layer="person")


def label(name, text, y, size, turned=False, x=0):
    """A text of a world-space canvas; turned ones read from behind the canvas."""
    node = {"name": name, "components": [
        {"type": "RectTransform", "sizeDelta": [400, 100], "anchoredPosition": [x, y]},
        {"type": "Text", "text": text, "fontSize": size, "fontStyle": "Bold", "alignment": "MiddleCenter",
         "horizontalOverflow": "Overflow", "color": "ffffff", "raycastTarget": False}]}
    if turned:
        node["rotation"] = [0, 180, 180]
    return node


def skin(name, shirt, with_board):
    cap = {"type": "CapsuleCollider", "radius": 0.5, "height": 2}
    sph = {"type": "SphereCollider", "radius": 0.5}
    box = {"type": "BoxCollider"}
    parts = [
        part("body", "capsule", shirt, [0, 1.12, 0], [0.36, 0.34, 0.26], cap, 0.3),
        part("head", "sphere", "skin", [0, 1.66, 0], [0.34, 0.34, 0.34], sph, 0.1),
        part("arm_l", "capsule", shirt, [-0.3, 1.42, 0.02], [0.1, 0.3, 0.1], cap, 0.05, [0, 0, -160]),
        part("arm_r", "capsule", shirt, [0.3, 1.42, 0.02], [0.1, 0.3, 0.1], cap, 0.05, [0, 0, 160]),
        part("leg_l", "capsule", "pants", [-0.12, 0.48, 0], [0.14, 0.42, 0.14], cap, 0.1),
        part("leg_r", "capsule", "pants", [0.12, 0.48, 0], [0.14, 0.42, 0.14], cap, 0.1),
    ]
    if with_board:
        parts.append(part("board", "cube", "board", [0, 0.06, 0], [0.34, 0.05, 1.0], box, 0.1))
        for i, (x, z) in enumerate([(-0.14, 0.36), (0.14, 0.36), (-0.14, -0.36), (0.14, -0.36)]):
            parts.append(shape("wheel_%d" % i, "sphere", "wheel", [x, 0.02, z], [0.08, 0.08, 0.08]))
    return {"name": name, "children": parts}


def person():
    character = {"name": "character", "position": [0, -1, 0], "components": [
        {"type": "Animator", "controller": "animators/character"},
        {"type": "FullBodyIK",
         "rightHandEffector": {"target": "./right_hand_target"},
         "leftHandEffector": {}}],
        "children": [
            {"name": "Geometry", "children": [skin("man_skate", "shirt", True), skin("man_suit", "pants", False)]},
            {"name": "right_arm_target", "position": [0.3, 1.9, 0]},
            {"name": "right_arm_target_1", "position": [0.35, 1.7, 0.1]},
            {"name": "right_hand_target", "position": [0.3, 1.9, 0]}]}
    ui = {"name": "ui", "position": [0, 1.1, 0], "scale": 0.01, "components": [
        {"type": "RectTransform", "sizeDelta": [400, 300]}, {"type": "Canvas", "renderMode": "WorldSpace"}],
        "children": [label("title", "", 100, 60), label("count", "0", -70, 64, False, 60)]}
    crown = shape("crown", "cylinder", "crown", [0, 0.9, 0], [0.34, 0.1, 0.34])
    crown["active"] = False
    crown["children"] = [shape("tip_%d" % i, "cube", "crown", [r(0.35 * x), 1.4, r(0.35 * z)], [0.22, 1.6, 0.22])
                         for i, (x, z) in enumerate([(1, 0), (-1, 0), (0, 1), (0, -1)])]
    confetti = {"name": "confetti", "active": False, "position": [0, 1, 0], "rotation": [-90, 0, 0], "components": [
        {"type": "ParticleSystem", "duration": 1, "looping": False, "startLifetime": 1.5, "startSpeed": 6,
         "startSize": 0.15, "startColors": BALLOON_COLORS, "gravityModifier": 0.6, "fadeOut": True,
         "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 60}]},
         "shape": {"shapeType": "Cone", "angle": 35, "radius": 0.3}}]}
    return {"name": "person", "layer": "person", "components": [
        {"type": "RigidBody", "mass": 1, "constraints": "FreezeRotation", "collisionDetectionMode": "ContinuousDynamic"},
        {"type": "CapsuleCollider", "radius": 0.35, "height": 2},
        {"type": "fistrel.Runner", "_text": "./ui/count", "crown": "./crown"}],
        "children": [ui, crown, character, confetti]}


def balloon():
    """A light body with a trigger (it pushes nothing), tied by a rope of limited length to a point above
    its holder's pivot."""
    confetti = {"name": "confetti", "active": False, "components": [
        {"type": "ParticleSystem", "duration": 0.5, "looping": False, "startLifetime": 0.8, "startSpeed": 4,
         "startSize": 0.1, "startColors": BALLOON_COLORS, "gravityModifier": 0.5, "fadeOut": True,
         "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": 30}]},
         "shape": {"shapeType": "Sphere", "radius": 0.3}}]}
    return {"name": "balloon", "layer": "person", "components": [
        {"type": "RigidBody", "mass": 0.02, "useGravity": False, "constraints": "FreezeRotation"},
        {"type": "SphereCollider", "radius": 0.4, "isTrigger": True},
        {"type": "ConfigurableJoint", "xMotion": "Limited", "yMotion": "Limited", "zMotion": "Limited",
         "anchor": [0, -0.45, 0], "autoConfigureConnectedAnchor": False, "connectedAnchor": [0, 0.3, 0],
         "linearLimit": {"limit": 1.5}},
        {"type": "Balloon"}],
        "children": [
            shape("balloon", "sphere", "finish", [0, 0, 0], [0.7, 0.85, 0.7]),
            shape("knot", "sphere", "finish", [0, -0.45, 0], [0.1, 0.1, 0.1]),
            {"name": "line", "components": [
                {"type": "LineRenderer", "useWorldSpace": False, "positions": [[0, 0, 0], [0, 0, 1]],
                 "startWidth": 0.03, "endWidth": 0.03, "startColor": "ffffff", "endColor": "e0e0e0"}]},
            {"name": "line_point", "position": [0, -0.45, 0]},
            confetti]}


# ---- the scene -----------------------------------------------------------------------------------------

def box(name, layer, material, center, size, collider=True):
    extra = [{"type": "BoxCollider"}] if collider else []
    node = shape(name, "cube", material, [r(c) for c in center], [r(s) for s in size], extra=extra)
    node["layer"] = layer
    return node


def world_label(name, text, pos, size=120, scale=0.02):
    return {"name": name, "position": pos, "scale": scale, "components": [
        {"type": "RectTransform", "sizeDelta": [400, 160]}, {"type": "Canvas", "renderMode": "WorldSpace"}],
        "children": [label("title", text, 0, size)]}


def road():
    children = []
    for i, (z0, z1) in enumerate(ROADS):
        children.append(box("road_%d" % i, "road", "road", [0, -1, (z0 + z1) / 2], [ROAD_WIDTH, 2, z1 - z0]))
        for side in (-1, 1):
            children.append(box("edge_%d_%d" % (i, side + 1), "road", "road_edge",
                                [side * (ROAD_WIDTH / 2 + 0.15), -0.85, (z0 + z1) / 2], [0.3, 2.3, z1 - z0], False))
    for i, z in enumerate(HURDLES):
        h = {"name": "hurdle_%d" % i, "position": [0, 0, z], "children": [
            box("bar", "obstacle", "hurdle", [0, 1.15, 0], [ROAD_WIDTH, 2.3, 0.6]),
            box("stripe", "obstacle", "hurdle_stripe", [0, 1.6, -0.31], [ROAD_WIDTH, 0.35, 0.02], False)]}
        children.append(h)
    pickups = []
    n = 0
    for z, x in sorted([(z, x) for z in PICKUPS for x in LANES] + [(z, LANES[0]) for z in PLAYER_PICKUPS]):
        if True:
            pickups.append({"name": "balloon_%d" % n, "layer": "person", "position": [x, 2, z],
                            "scale": [0.9, 1.05, 0.9], "components": [
                                {"type": "MeshFilter", "mesh": "primitives/sphere"},
                                {"type": "MeshRenderer", "materials": ["materials/balloon_colors/0"]},
                                {"type": "SphereCollider", "radius": 0.6, "isTrigger": True},
                                {"type": "BalloonTrigger"}]})
            n += 1
    children.append({"name": "balloons", "children": pickups})
    stairs = []
    for k in range(1, STAIR_COUNT + 1):
        top = (k - 1) * STAIR_RISE
        z0 = STAIRS_FROM + (k - 1) * STAIR_LENGTH
        height = top + 6
        # The collider's name n gives the multiplier (n + 1) x 0.2 + 1, the stair's own label.
        stairs.append({"name": str(k), "position": [0, 0, r(z0 + STAIR_LENGTH / 2)], "children": [
            box(str(k - 2), "sensor", "stair_a" if k % 2 else "stair_b", [0, top - height / 2, 0],
                [ROAD_WIDTH, height, STAIR_LENGTH]),
            world_label("ui", "", [0, r(top + 0.02), 0], 110, 0.015)]})
        stairs[-1]["children"][1]["rotation"] = [90, 0, 0]
    children.append({"name": "stairs", "children": stairs})
    posts = [box("post_%d" % s, "Default", "finish_post", [s * 3.7, 2.5, 0], [0.3, 5, 0.3], False) for s in (0, 1)]
    posts[0]["position"][0] = -3.7
    children.append({"name": "finish_wall_ui", "position": [0, 0, STAIRS_FROM - 0.5], "children": posts + [
        box("banner", "Default", "finish_post", [0, 4.8, 0], [7.7, 0.8, 0.2], False),
        world_label("ui", "FINISH", [0, 4.8, -0.12], 110, 0.02)]})
    return {"name": "road", "children": children}


def scene():
    end = STAIRS_FROM + STAIR_COUNT * STAIR_LENGTH
    world = {"name": "world", "children": [
        {"name": "pos_0", "position": [LANES[0], 1, 0]},
        {"name": "pos_1", "position": [LANES[1], 1, 0]},
        road(),
        box("water", "obstacle", "water", [0, -6, end / 2], [80, 2, end + 80]),
        {"name": "confetti", "active": False, "position": [0, 8, end - 10], "rotation": [-90, 0, 0], "components": [
            {"type": "ParticleSystem", "duration": 3, "looping": True, "startLifetime": 2.5, "startSpeed": 9,
             "startSize": 0.3, "startColors": BALLOON_COLORS, "gravityModifier": 0.5, "fadeOut": True,
             "emission": {"rateOverTime": 60}, "shape": {"shapeType": "Cone", "angle": 40, "radius": 2}}]}]}
    button = {"name": "btn_play", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [620, 170],
         "anchoredPosition": [0, -560]},
        {"type": "Image", "color": "2fbf71"},
        {"type": "Button", "onClick": [{"target": "Canvas/main", "component": "FistrelMain", "method": "onBtnClicked",
                                        "arg": {"object": "Canvas/main/btn_play"}}]}],
        "children": [
            {"name": "title", "components": [
                {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [620, 170]},
                {"type": "Text", "text": "PLAY", "fontSize": 72, "fontStyle": "Bold", "alignment": "MiddleCenter",
                 "horizontalOverflow": "Overflow", "color": "ffffff", "raycastTarget": False}]},
            {"name": "hint", "components": [
                {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [900, 120],
                 "anchoredPosition": [0, 190]},
                {"type": "Text", "text": "Hold to fly, let go to glide", "fontSize": 54, "fontStyle": "Bold",
                 "alignment": "MiddleCenter", "horizontalOverflow": "Overflow", "color": "ffffff",
                 "raycastTarget": False}]}]}
    canvas = {"name": "Canvas", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
        {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
         "matchWidthOrHeight": 0.5},
        {"type": "AudioSource"}],
        "children": [{"name": "main", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "FistrelMain", "followCamera": "Main Camera"}], "children": [button]}]}
    camera = {"name": "Main Camera", "tag": "MainCamera", "position": [2.5, 4, -14], "rotation": [12, 0, 0],
              "components": [
                  {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 400,
                   "backgroundColor": "9fdcff"},
                  {"type": "FollowCamera", "distanceUp": 3, "targetSmooth": 10, "cameraSmooth": 10},
                  {"type": "AudioListener"}],
              "children": [{"name": "light", "rotation": [40, -30, 0], "components": [
                  {"type": "Light", "intensity": 1.1}]}]}
    return {"name": "fistrel", "objects": [
        camera, {"name": "render_settings", "components": [{"type": "RenderSettings", "ambientLight": "8c94a8"}]},
        world, canvas]}


if __name__ == "__main__":
    materials()
    write("prefabs/fistrel/person", person())
    write("prefabs/fistrel/balloon", balloon())
    write("fistrel/scene", scene())
