#!/usr/bin/env python3
"""Writes the tiled-wall saw game's content: block and level templates, materials and the scene."""
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "scourby")
BLOCK_W, BLOCK_H = 5.19, 4.5


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def cube(name, pos, scale, material, collider=False, layer=None, rot=None):
    comps = [{"type": "MeshFilter", "mesh": "primitives/cube"}, {"type": "MeshRenderer", "material": material}]
    if collider:
        comps.insert(0, {"type": "BoxCollider"})
    o = {"name": name, "position": pos, "scale": scale, "components": comps}
    if layer:
        o["layer"] = layer
    if rot:
        o["rotation"] = rot
    return o


def tile(pos, size, kind, material):
    """A tile on the wall face (x from 0 to 0.2): a kinematic body with its collider on its own object."""
    body = [{"type": "BoxCollider"}, {"type": "RigidBody", "isKinematic": True, "useGravity": True},
            {"type": "QVTileObject", "tileType": kind}]
    t = {"name": "tile", "layer": "obstacle", "position": pos, "scale": [0.2, size[1], size[0]], "components": body}
    if kind == 0:
        body[:0] = [{"type": "MeshFilter", "mesh": "primitives/cube"},
                    {"type": "MeshRenderer", "material": material}]
    else:
        t["children"] = [cube("0", [0, 0, 0], [1, 1, 1], material)]
    return t


def grid(cols, rows, kinds, material, skip_rows=()):
    tiles = []
    tw, th = (BLOCK_W - 0.3) / cols, (BLOCK_H - 0.3) / rows
    for c in range(cols):
        for r in range(rows):
            if r in skip_rows:
                continue
            z = -BLOCK_W / 2 + 0.15 + tw * (c + 0.5)
            y = -BLOCK_H / 2 + 0.15 + th * (r + 0.5)
            kind = kinds[(c + r) % len(kinds)]
            tiles.append(tile([0.1, round(y, 3), round(z, 3)], [tw - 0.12, th - 0.12], kind, material))
    return tiles


def block(name, face, cols, rows, kinds, tile_material, extra=(), skip_rows=()):
    children = [cube("face", [-0.5, 0, 0], [1, BLOCK_H, BLOCK_W], face, collider=True, layer="road")]
    children += grid(cols, rows, kinds, tile_material, skip_rows)
    children += list(extra)
    write("prefabs/%s.json" % name, {"name": name, "children": children})


def materials():
    for name, color in {
        "stone": "7b6f63", "stone_dark": "5d534a", "start": "4e7d5a", "end": "8a5a44",
        "tile": "d9cbb6", "tile_blue": "9ec9e8", "tile_gold": "e8c56a", "blade": "c8ccd2", "hub": "e0523e",
        "gem": "8fe0d0", "ground": "3a4a3a",
    }.items():
        write("materials/%s.json" % name, {"shader": "standard", "color": color})


def blocks():
    flag = [cube("pole", [0.3, 2.9, 1.8], [0.12, 1.6, 0.12], "scourby/materials/stone_dark"),
            cube("flag", [0.3, 3.4, 1.35], [0.05, 0.6, 0.8], "scourby/materials/hub")]
    # The saw starts across the middle of the start block: no tiles there, so none breaks before play.
    block("block_start", "scourby/materials/start", 3, 3, [0], "scourby/materials/tile", skip_rows=(1,))
    block("block_end", "scourby/materials/end", 3, 3, [0], "scourby/materials/tile", flag)
    block("block_0", "scourby/materials/stone", 3, 3, [0], "scourby/materials/tile")
    block("block_1", "scourby/materials/stone", 3, 3, [1], "scourby/materials/tile_blue")
    block("block_2", "scourby/materials/stone_dark", 3, 3, [2], "scourby/materials/tile")
    block("block_3", "scourby/materials/stone", 4, 3, [0], "scourby/materials/tile_gold")
    block("block_4", "scourby/materials/stone_dark", 3, 3, [1, 2], "scourby/materials/tile_blue")


def saw(speed):
    blade = {"name": "saw", "position": [0.32, 4.0, 5.19],
             "components": [
                 {"type": "BoxCollider", "isTrigger": True, "size": [0.5, 0.7, 3.9]},
                 {"type": "RigidBody", "isKinematic": True, "useGravity": True},
                 {"type": "QVSaw", "speed": speed}],
             "children": [
                 cube("bar", [0, 0, 0], [0.12, 0.35, 3.2], "scourby/materials/blade"),
                 {"name": "0", "position": [0, 0, -1.6],
                  "children": [cube("disc", [0, 0, 0], [0.08, 0.9, 0.9], "scourby/materials/blade", rot=[45, 0, 0]),
                               cube("hub", [0.06, 0, 0], [0.05, 0.3, 0.3], "scourby/materials/hub")]},
                 {"name": "1", "position": [0, 0, 1.6],
                  "children": [cube("disc", [0, 0, 0], [0.08, 0.9, 0.9], "scourby/materials/blade", rot=[45, 0, 0]),
                               cube("hub", [0.06, 0, 0], [0.05, 0.3, 0.3], "scourby/materials/hub")]}]}
    return blade


def gems(name, first, count, step):
    """A grid of small tiles hanging in the air, reached by the blade's swing."""
    model = tile(first, [0.7, 0.7], 0, "scourby/materials/gem")
    model["name"] = "model"
    model["active"] = False
    return {"name": name, "components": [
        {"type": "MakeTiles", "prefab": "./model", "xCount": 1, "yCount": count[1], "zCount": count[0],
         "offsetY": step[1], "offsetZ": step[0]}], "children": [model]}


def levels():
    ground = cube("ground", [-3, -0.5, 16], [8, 1, 40], "scourby/materials/ground")
    write("prefabs/level_0.json", {"name": "level", "children": [ground, saw(0.6)]})
    write("prefabs/level_1.json", {"name": "level", "children": [
        ground, saw(0.8), gems("gems_gap", [0.1, 3.4, 14.4], (3, 1), (1.15, 0))]})
    write("prefabs/level_2.json", {"name": "level", "children": [
        ground, saw(1.0), gems("gems_gap", [0.1, 2.8, 14.4], (3, 2), (1.15, 1.2)),
        gems("gems_top", [0.1, 16.0, 13.9], (3, 1), (1.7, 0))]})


def full():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def scene():
    progress = {"name": "progress_bar", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "anchoredPosition": [0, -250],
         "sizeDelta": [720, 56]},
        {"type": "Image", "color": "00000090", "raycastTarget": False},
        {"type": "XProgress"}],
        "children": [
            {"name": "fore", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-12, -12]},
                {"type": "Image", "color": "7ee081", "imageType": "Filled", "fillMethod": "Horizontal",
                 "fillAmount": 0, "raycastTarget": False}]},
            {"name": "title", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Text", "text": "0%", "fontSize": 42, "fontStyle": "Bold", "alignment": "MiddleCenter",
                 "color": "ffffff", "raycastTarget": False}]}]}
    tip = {"name": "tap_tip", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [1000, 200],
         "anchoredPosition": [0, 260]},
        {"type": "Text", "text": "Tap to start the saw\nTap again to swing on the other end", "fontSize": 50,
         "alignment": "MiddleCenter", "color": "ffffff", "raycastTarget": False},
        {"type": "TapToStartTip"},
        {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [1.08, 1.08, 1],
         "duration": 0.6, "repeat": -1, "reverseLoop": True, "_runAfterLoad": True}]}
    debug = {"template": "prefabs/ui/button", "name": "btn_debug", "overrides": [
        {"path": "", "components": {"RectTransform": {"sizeDelta": [140, 100], "anchoredPosition": [-450, 880]},
                                    "Image": {"color": "444444c0"}}},
        {"path": "title", "components": {"Text": {"text": "Dbg", "fontSize": 40}}}]}
    write("scene.json", {"name": "scourby", "objects": [
        {"name": "settings", "components": [{"type": "RenderSettings", "ambientLight": [0.45, 0.45, 0.5, 1]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [24, 6, 8], "rotation": [0, -90, 0],
         "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": "9cc7e6"},
                        {"type": "FollowCamera", "cameraTarget": "camera_target", "direction": [1, 0, 0],
                         "distanceAway": 32, "distanceUp": 1.5, "targetOffset": [0, 2.5, 4],
                         "targetSmooth": 3, "cameraSmooth": 3}]},
        {"name": "sun", "rotation": [40, -60, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "camera_target", "components": [{"type": "CameraTarget", "smoothx": 0.1, "smoothy": 0.1,
                                                  "smoothz": 0.1}]},
        {"name": "world", "children": [{"name": "level_parent"}]},
        {"name": "Canvas", "layer": "UI", "components": [
            {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
            {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0},
            {"type": "AudioSource"},
            {"type": "ScourbyMain", "world": "world", "levelLabel": "Canvas/level", "followCamera": "Main Camera",
             "levelCount": 3}],
         "children": [{"template": "prefabs/ui/level_label"}, progress, tip,
                      {"template": "prefabs/ui/panel_success"}, {"template": "prefabs/ui/panel_failed"},
                      {"template": "prefabs/ui/panel_normal"}, {"template": "prefabs/ui/debug_pannel"}, debug,
                      {"template": "prefabs/ui/settings"}]}]})


if __name__ == "__main__":
    materials()
    blocks()
    levels()
    scene()
