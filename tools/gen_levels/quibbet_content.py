#!/usr/bin/env python3
"""Writes the cup-flipping stack game's content: materials, the cup course levels, the bonus step and the scene.

A course runs along +z. The hopping cup starts at z = 0; one tap carries it about 0.45 forward before it
drops into a cup, so wider gaps need a second tap in the air. Later levels have more cups, wider and
more uneven gaps.
"""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "quibbet")
M = "quibbet/materials/"

# Gaps between cups (z distance from the cup or start before); the end trigger stands END_GAP after the last.
LEVELS = [
    [0.45, 0.45, 0.45, 0.45, 0.45],
    [0.45, 0.45, 0.7, 0.45, 0.8, 0.45, 0.7, 0.45],
    [0.45, 0.75, 0.45, 0.95, 0.5, 0.45, 1.1, 0.45, 0.8, 0.6, 1.2, 0.45],
]
END_GAP = 0.9
CUP_COLORS = ["cup_0", "cup_1", "cup_2", "cup_3"]


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def shape(name, mesh, pos, scale, material, rot=None):
    o = {"name": name, "position": pos, "scale": scale, "components": [
        {"type": "MeshFilter", "mesh": "primitives/" + mesh}, {"type": "MeshRenderer", "material": M + material}]}
    if rot:
        o["rotation"] = rot
    return o


def materials():
    for name, color in {
        "ground": "5d8a66", "lane": "6f9e77", "hopper": "e0523e", "hopper_rim": "f2f2f2",
        "cup_0": "f4d35e", "cup_1": "5fa8d3", "cup_2": "ee964b", "cup_3": "a06cd5",
        "step_0": "4fb286", "step_1": "3c91e6", "step_2": "f6ae2d", "step_3": "e94f64", "step_4": "9b5de5",
        "post": "eeeeee", "inside": "5a3b2e", "confetti_0": "ff595e", "confetti_1": "ffca3a", "confetti_2": "8ac926",
        "confetti_3": "1982c4",
    }.items():
        write("materials/%s.json" % name, {"shader": "standard", "color": color})


def cup(i, z):
    """A standing cup: a catch trigger above it, a solid body while standing, a thin band once stacked."""
    return {"name": "cup_%d" % i, "position": [0, 0, round(z, 3)], "components": [
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 0.4, 0], "size": [0.3, 0.2, 0.3]},
        {"type": "RigidBody", "isKinematic": True, "useGravity": True},
        {"type": "quibbet.SingleCup", "height": 0.1}],
        "children": [
            {"name": "collider_0", "components": [{"type": "BoxCollider", "center": [0, 0.15, 0],
                                                    "size": [0.26, 0.3, 0.26]}]},
            {"name": "collider_1", "active": False,
             "components": [{"type": "BoxCollider", "center": [0, 0.05, 0], "size": [0.3, 0.1, 0.3]}]},
            shape("model", "cylinder", [0, 0.15, 0], [0.28, 0.15, 0.28], CUP_COLORS[i % len(CUP_COLORS)]),
            shape("rim", "cylinder", [0, 0.295, 0], [0.3, 0.008, 0.3], "hopper_rim"),
            shape("inside", "cylinder", [0, 0.302, 0], [0.24, 0.004, 0.24], "inside"),
        ]}


def hopper():
    return {"name": "flip_cup", "position": [0, 0, 0], "components": [
        {"type": "BoxCollider", "center": [0, 0.15, 0], "size": [0.3, 0.3, 0.3]},
        {"type": "RigidBody", "mass": 1, "constraints": "FreezeRotation", "useGravity": True},
        {"type": "quibbet.FlipCup", "cup_parent": "./cup_parent"}],
        "children": [
            shape("model", "cylinder", [0, 0.15, 0], [0.34, 0.15, 0.34], "hopper"),
            shape("rim", "cylinder", [0, 0.3, 0], [0.36, 0.01, 0.36], "hopper_rim"),
            shape("inside", "cylinder", [0, 0.308, 0], [0.3, 0.004, 0.3], "inside"),
            {"name": "cup_parent", "position": [0, -0.1, 0]}]}


def confetti(z):
    bits = []
    for i in range(16):
        x = -0.9 + 0.12 * i
        y = 1.2 + 0.37 * ((i * 7) % 5)
        bits.append(shape("bit_%d" % i, "cube", [round(x, 2), round(y, 2), round(z - 0.2 + 0.03 * (i % 3), 2)],
                          [0.06, 0.06, 0.01], "confetti_%d" % (i % 4), rot=[0, 0, (i * 37) % 90]))
    return {"name": "confetti", "active": False, "children": bits}


def level(gaps):
    z, cups = 0.0, []
    for i, g in enumerate(gaps):
        z += g
        cups.append(cup(i, z))
    end = z + END_GAP
    length = end + 3
    return {"name": "level", "children": [
        {"name": "ground", "layer": "road", "position": [0, -0.25, length / 2 - 1], "scale": [2.4, 0.5, length],
         "components": [{"type": "MeshFilter", "mesh": "primitives/cube"},
                        {"type": "MeshRenderer", "material": M + "ground"}, {"type": "BoxCollider"}]},
        shape("lane", "cube", [0, 0.002, length / 2 - 1], [0.5, 0.002, length], "lane"),
        hopper(),
        {"name": "cups", "children": cups},
        {"name": "level_end", "position": [0, 0, round(end, 3)], "children": [
            {"name": "trigger", "position": [0, 0.1, 0], "components": [
                {"type": "BoxCollider", "isTrigger": True, "center": [0, 0.5, 0], "size": [1.2, 1.2, 0.3]},
                {"type": "quibbet.EndTrigger"}]},
            {"name": "item_parent", "position": [0, 0.25, 0.45]},
            shape("post_l", "cube", [-0.6, 3, 0.5], [0.06, 6, 0.06], "post"),
            shape("post_r", "cube", [0.6, 3, 0.5], [0.06, 6, 0.06], "post"),
            confetti(0.2)]}]}


def bonus_item():
    write("prefabs/bonus_item.json", {"name": "bonus_item", "scale": [1.1, 0.45, 0.08], "components": [
        {"type": "MeshFilter", "mesh": "primitives/cube"},
        {"type": "MeshRenderer", "material": M + "step_0"},
        {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [1.1, 0.45, 0.08], "scaleTo": [1.3, 0.52, 0.1],
         "duration": 0.3},
        {"type": "quibbet.BonusItem", "materials": [M + "step_%d" % i for i in range(5)]}],
        "children": [{"name": "title", "position": [0, 0, -0.6], "scale": [0.91, 2.22, 12.5], "components": [
            {"type": "RichTextMesh", "text": "1X", "fontSize": 36, "characterSize": 0.28, "color": "ffffff"}]}]})


def full():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def scene():
    tip = {"name": "tap_tip", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [1000, 200],
         "anchoredPosition": [0, 160]},
        {"type": "Text", "text": "Tap to hop\nDrop into the cups to stack them", "fontSize": 50,
         "alignment": "MiddleCenter", "color": "ffffff", "raycastTarget": False},
        {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [1.08, 1.08, 1],
         "duration": 0.6, "repeat": -1, "reverseLoop": True, "_runAfterLoad": True}]}
    write("scene.json", {"name": "quibbet", "objects": [
        {"name": "settings", "components": [{"type": "RenderSettings", "ambientLight": [0.5, 0.5, 0.55, 1]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.6, -3], "rotation": [20, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": "a7d3f0"},
                        {"type": "FollowCamera", "cameraTarget": "camera_target", "direction": [0, 0, -1],
                         "distanceAway": 4.2, "distanceUp": 1.4, "targetOffset": [0, 0.1, 1.2],
                         "targetSmooth": 4, "cameraSmooth": 4}]},
        {"name": "sun", "rotation": [45, -30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "camera_target", "components": [{"type": "CameraTarget", "smoothx": 0.2, "smoothy": 0.2,
                                                  "smoothz": 0.2}]},
        {"name": "world", "children": [{"name": "level_parent"}]},
        {"name": "Canvas", "layer": "UI", "components": [
            {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
            {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0},
            {"type": "AudioSource"},
            {"type": "quibbet.Quibbet", "world": "world", "levelLabel": "Canvas/level",
             "followCamera": "Main Camera", "levelCount": len(LEVELS)}],
         "children": [{"template": "prefabs/ui/level_label"}, tip,
                      {"template": "prefabs/ui/panel_success"}, {"template": "prefabs/ui/panel_failed"},
                      {"template": "prefabs/ui/panel_normal"}, {"template": "prefabs/ui/settings"}]}]})


if __name__ == "__main__":
    materials()
    for n, gaps in enumerate(LEVELS):
        write("prefabs/level_%d.json" % n, level(gaps))
    bonus_item()
    scene()
