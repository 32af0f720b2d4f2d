#!/usr/bin/env python3
"""Writes the sticker puzzle's content: seven pictures and the piece masks (PNG), the sticker, paper and
level templates, the materials and the scene."""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import pngwrite  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "decalmo")


def write_json(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def write_png(rel, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a); y = 0 is the top row."""
    pngwrite.write_png(os.path.join(ROOT, rel), w, h, pixel)


def hexc(s):
    return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4)) + (255,)


# ---- pictures: layers of simple shapes over a background, in unit coordinates (0..1, y down) ----

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def tri(a, b, c):
    def inside(x, y):
        def s(p, q):
            return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
        d1, d2, d3 = s(a, b), s(b, c), s(c, a)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))
    return inside


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


PICTURES = [
    ("sun over the sea", "7ec8f0", [(rect(0, 0.62, 1, 1), "2a7fc1"), (circle(0.5, 0.42, 0.2), "ffd23f"),
                                    (rect(0, 0.7, 1, 0.73), "5fb0e6"), (tri((0.15, 0.62), (0.3, 0.5), (0.3, 0.62)), "ffffff")]),
    ("house", "a8e0ff", [(rect(0, 0.75, 1, 1), "5cb85c"), (rect(0.25, 0.45, 0.75, 0.8), "f0e0c0"),
                         (tri((0.18, 0.47), (0.5, 0.2), (0.82, 0.47)), "c0392b"), (rect(0.44, 0.6, 0.56, 0.8), "7a4a2a"),
                         (rect(0.3, 0.52, 0.4, 0.62), "6fc3ff"), (rect(0.6, 0.52, 0.7, 0.62), "6fc3ff")]),
    ("tree", "d8f3ff", [(rect(0, 0.82, 1, 1), "6bbf59"), (rect(0.45, 0.55, 0.55, 0.85), "8b5a2b"),
                        (circle(0.5, 0.4, 0.25), "2e8b3a"), (circle(0.38, 0.5, 0.15), "3aa048"),
                        (circle(0.62, 0.5, 0.15), "3aa048"), (circle(0.58, 0.33, 0.04), "e74c3c"),
                        (circle(0.4, 0.38, 0.04), "e74c3c")]),
    ("fish", "1f6fb2", [(circle(0.47, 0.5, 0.24), "ff8c1a"), (tri((0.68, 0.5), (0.92, 0.3), (0.92, 0.7)), "ff6a00"),
                        (circle(0.36, 0.44, 0.05), "ffffff"), (circle(0.35, 0.44, 0.025), "111111"),
                        (circle(0.2, 0.2, 0.04), "9fd8ff"), (circle(0.15, 0.1, 0.025), "9fd8ff")]),
    ("flower", "fff5d6", [(rect(0.47, 0.5, 0.53, 1), "3c9d3c"), (circle(0.5, 0.22, 0.12), "ff5fa2"),
                          (circle(0.5, 0.58, 0.12), "ff5fa2"), (circle(0.32, 0.4, 0.12), "ff5fa2"),
                          (circle(0.68, 0.4, 0.12), "ff5fa2"), (circle(0.5, 0.4, 0.1), "ffd23f")]),
    ("rocket", "101a3a", [(circle(0.2, 0.2, 0.012), "ffffff"), (circle(0.8, 0.15, 0.012), "ffffff"),
                          (circle(0.75, 0.7, 0.012), "ffffff"), (rect(0.4, 0.3, 0.6, 0.72), "e8e8f0"),
                          (tri((0.4, 0.3), (0.5, 0.1), (0.6, 0.3)), "e74c3c"), (circle(0.5, 0.45, 0.06), "4fc3f7"),
                          (tri((0.4, 0.6), (0.28, 0.8), (0.4, 0.75)), "e74c3c"), (tri((0.6, 0.6), (0.72, 0.8), (0.6, 0.75)), "e74c3c"),
                          (tri((0.44, 0.72), (0.5, 0.92), (0.56, 0.72)), "ffb300")]),
    ("rainbow", "bfe9ff", [(ring(0.5, 0.8, 0.36, 0.44), "e74c3c"), (ring(0.5, 0.8, 0.29, 0.36), "ff9f1a"),
                           (ring(0.5, 0.8, 0.22, 0.29), "ffe01a"), (ring(0.5, 0.8, 0.15, 0.22), "4cd137"),
                           (rect(0, 0.8, 1, 1), "7bd389"), (circle(0.18, 0.78, 0.08), "ffffff"),
                           (circle(0.82, 0.78, 0.08), "ffffff")]),
]


def pictures(size=256):
    for i, (_, back, shapes) in enumerate(PICTURES):
        layers = [(test, hexc(c)) for test, c in shapes]
        bg = hexc(back)

        def px(x, y, layers=layers, bg=bg):
            u, v = (x + 0.5) / size, (y + 0.5) / size
            out = bg
            for test, c in layers:
                if test(u, v):
                    out = c
            return out
        write_png("textures/picture_%d.png" % i, size, size, px)


def masks(size=128):
    """mask<n>_0_<j>: white over the first j of n equal sectors about the middle (j = 0 none, j = n all)."""
    for n in range(3, 7):
        for j in range(n + 1):
            limit = 360.0 * j / n

            def px(x, y, limit=limit):
                a = math.degrees(math.atan2(-(y + 0.5 - size / 2), x + 0.5 - size / 2)) % 360.0
                on = a < limit
                return (255, 255, 255, 255) if on else (0, 0, 0, 255)
            write_png("textures/mask%d_0_%d.png" % (n, j), size, size, px)


def materials():
    write_json("materials/sticker_front.json", {"shader": "sticker", "color": "ffffff"})
    write_json("materials/sticker_back.json", {"shader": "sticker", "color": "ffffff", "floats": {"_BackSide": 1}})
    write_json("materials/gray_shape.json", {"shader": "grayscale", "color": "ffffff", "floats": {"_ColorPercent": 0}})
    write_json("materials/fix.json", {"shader": "standard", "color": "ffffff"})
    for name, c in {"board_0": "c8a27a", "board_1": "8fb7a5", "board_2": "9a8fb8", "frame": "5b4636"}.items():
        write_json("materials/%s.json" % name, {"shader": "standard", "color": c})


def templates():
    write_json("prefabs/sticker.json", {"name": "sticker", "components": [{"type": "Sticker"}]})
    for n, tab in ((4, 0.45), (5, 0.4), (6, 0.34)):
        # The warp folds the edge at `rest` over to 0.2 beside "fix": a band along that edge turns over.
        edge, flap = 0.98, 0.4
        rest = [0, 0.02, edge]
        fix = [0.2, 0.03, round(edge - flap, 3)]
        write_json("prefabs/paper_%d.json" % n, {"name": "paper", "children": [
            {"name": "mesh", "components": [
                {"type": "MeshFilter"},
                {"type": "MeshRenderer", "materials": ["decalmo/materials/sticker_front", "decalmo/materials/sticker_back"]},
                {"type": "PaperFold", "handle": "paper/warp", "size": 2.0, "segments": 48}]},
            {"name": "warp", "position": rest, "components": [
                {"type": "BoxCollider", "size": [tab, 0.08, tab]},
                {"type": "Actions", "actionType": "MoveTo", "moveFromPosition": rest,
                 "moveToPosition": [0, fix[1], fix[2]], "duration": 0.35}]},
            {"name": "fix", "position": fix, "scale": [0.12, 0.01, 0.12], "components": [
                {"type": "MeshFilter", "mesh": "primitives/cylinder"},
                {"type": "MeshRenderer", "material": "decalmo/materials/fix"}]}]})
    for i in range(3):
        write_json("prefabs/level_%d.json" % i, {"name": "level", "children": [
            {"name": "frame", "position": [0, -0.09, 0], "scale": [2.5, 0.1, 2.5], "components": [
                {"type": "MeshFilter", "mesh": "primitives/cube"},
                {"type": "MeshRenderer", "material": "decalmo/materials/frame"}]},
            {"name": "board", "position": [0, -0.05, 0], "scale": [2.3, 0.1, 2.3], "components": [
                {"type": "BoxCollider"}, {"type": "MeshFilter", "mesh": "primitives/cube"},
                {"type": "MeshRenderer", "material": "decalmo/materials/board_%d" % i}]},
            {"name": "sticker_parent"},
            {"name": "gray_shape", "active": False, "position": [0, 0.004, 0], "scale": [0.2, 1, 0.2], "components": [
                {"type": "MeshFilter", "mesh": "primitives/plane"},
                {"type": "MeshRenderer", "material": "decalmo/materials/gray_shape"}]},
            {"name": "confetti", "active": False, "position": [0, 0.2, 0], "rotation": [-90, 0, 0], "components": [
                {"type": "ParticleSystem", "startLifetime": 1.6, "startSpeed": 3.5, "startSize": 0.08,
                 "startColors": ["ffe400", "72ff00", "ff4141", "00a2ff", "f600ff"], "gravityModifier": 0.6,
                 "emission": {"rateOverTime": 120}, "shape": {"shapeType": "Cone", "angle": 35, "radius": 0.3}}]}]})


def scene():
    full = {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    tip = {"name": "tap_tip", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [1000, 220],
         "anchoredPosition": [0, 240]},
        {"type": "Text", "text": "Tap a coloured flap to open its sticker\nOpen them in the order that completes the picture",
         "fontSize": 44, "alignment": "MiddleCenter", "color": "ffffff", "raycastTarget": False}]}
    debug = {"template": "prefabs/ui/button", "name": "btn_debug", "overrides": [
        {"path": "", "components": {"RectTransform": {"sizeDelta": [140, 100], "anchoredPosition": [-450, 880]},
                                    "Image": {"color": "444444c0"}}},
        {"path": "title", "components": {"Text": {"text": "Dbg", "fontSize": 40}}}]}
    write_json("scene.json", {"name": "decalmo", "objects": [
        {"name": "settings", "components": [{"type": "RenderSettings", "ambientLight": [0.55, 0.55, 0.58, 1]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 7.2, -0.35], "rotation": [90, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 38, "backgroundColor": "3b4a5e"}]},
        {"name": "sun", "rotation": [70, -20, 0], "components": [{"type": "Light", "intensity": 0.9}]},
        {"name": "world", "children": [{"name": "level_parent"}]},
        {"name": "Canvas", "layer": "UI", "components": [
            {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
            {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0},
            {"type": "AudioSource"}],
         "children": [{"name": "controller", "components": [full, {
             "type": "DecalmoMain", "world": "world", "levelLabel": "Canvas/controller/level", "levelCount": 3,
             "pictureCount": 7}],
             "children": [{"template": "prefabs/ui/level_label"}, tip,
                          {"template": "prefabs/ui/panel_success"}, {"template": "prefabs/ui/panel_failed"},
                          {"template": "prefabs/ui/panel_normal"}, {"template": "prefabs/ui/debug_pannel"}, debug,
                          {"template": "prefabs/ui/settings"}]}]}]})


if __name__ == "__main__":
    pictures()
    masks()
    materials()
    templates()
    scene()
