#!/usr/bin/env python3
"""Writes the bottle-dropping game's content under assets/plonkit/: materials, the tower levels and the scene.

Run from anywhere: python3 tools/gen_levels/plonkit_content.py
The camera looks along +z at the x-y plane. Each level hangs its tower under "fall_parent" at (0, HOOK_Y, 0);
the tower's pieces reach down from there, joined to the piece below by breakable fixed joints, with the
bottle standing loose on top. The stage is a flat-topped pillar (the one safe place, DROP below the tower)
standing among steep ramps; the floor and the ramps are all named "ground", so a tower that misses the
pillar topples on them and its bottle touches the ground. Later levels have taller towers on narrower
pillars further out.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from jsonfmt import dumps  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
M = "plonkit/materials/"
HOOK_Y = 7.5
DEPTH = 0.6
BOTTLE = (0.28, 0.56)  # width, height of the bottle's box
ANGULAR_DRAG = 2  # a landed tower stops rocking (and falls asleep) within a second or two
MATERIALS = {
    "floor": "7a9a5a", "rock": "8d8a86", "pillar": "d9c9a8", "pillar_top": "b89a6e", "wood_0": "c8874a",
    "wood_1": "a8663a", "wood_2": "e0a860", "bottle": "3fae6a", "cap": "e8e8e8", "label": "f4e3b0",
    "skin": "ffd0a6", "shirt": "3a78d8", "pants": "3b3b58", "rope": "6a4a2a", "rail": "5a5a66",
}

# Each level: the pillar (x, width, top height), the tower rows from the bottom up as (width, height, x) pieces,
# and the joints' break force.
LEVELS = [
    {"pillar": (1.5, 2.4), "break": 600,
     "rows": [[(0.45, 0.9, 0)], [(1.1, 0.2, 0)], [(0.4, 0.5, 0)], [(0.8, 0.15, 0)]]},
    {"pillar": (-2.2, 1.8), "break": 600,
     "rows": [[(0.4, 0.8, 0)], [(1.2, 0.2, 0)], [(0.3, 0.7, -0.4), (0.3, 0.7, 0.4)], [(1.2, 0.2, 0)],
              [(0.4, 0.5, 0)], [(0.8, 0.15, 0)]]},
    {"pillar": (3.0, 1.4), "break": 600,
     "rows": [[(0.4, 0.7, 0)], [(1.4, 0.2, 0)], [(0.3, 0.7, -0.5), (0.3, 0.7, 0), (0.3, 0.7, 0.5)], [(1.4, 0.2, 0)],
              [(0.3, 0.6, -0.35), (0.3, 0.6, 0.35)], [(1.0, 0.15, 0)], [(0.35, 0.5, 0)], [(0.7, 0.15, 0)]]},
]
DROP = 1.2  # from the tower's underside to the pillar's top


def tower_height(rows):
    return sum(max(p[1] for p in row) for row in rows) + BOTTLE[1]


def write(rel, obj):
    path = os.path.join(ASSETS, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(obj) + "\n")


def r3(v):
    return [round(x, 3) for x in v]


def shape(name, mesh, pos, scale, material, rot=None, extra=None):
    o = {"name": name, "position": r3(pos), "scale": r3(scale),
         "components": [{"type": "MeshFilter", "mesh": "primitives/" + mesh},
                        {"type": "MeshRenderer", "material": M + material}] + (extra or [])}
    if rot:
        o["rotation"] = rot
    return o


def tower(root, rows, break_force):
    """The pieces from the bottom up, positioned below the hook, and the bottle on the top row."""
    y = -tower_height(rows)
    pieces, below, n = [], [], 0
    for r, row in enumerate(rows):
        h = max(p[1] for p in row)
        current = []
        for w, ph, x in row:
            name = "piece_%d" % n
            n += 1
            body = {"type": "RigidBody", "mass": round(max(0.3, w * ph * DEPTH * 4), 3), "angularDrag": ANGULAR_DRAG}
            comps = [{"type": "BoxCollider"}, body]
            # Joined to the first piece below that it stands on.
            for bx, bw, bname in below:
                if abs(bx - x) <= (bw + w) / 2 - 0.05:
                    comps.append({"type": "FixedJoint", "connectedBody": root + "/fall_parent/" + bname, "breakForce": break_force})
                    break
            pieces.append(shape(name, "cube", [x, y + ph / 2, 0], [w, ph, DEPTH], "wood_%d" % (r % 3), extra=comps))
            current.append((x, w, name))
        below = current
        y += h
    bw, bh = BOTTLE
    pieces.append({"name": "bottle", "position": r3([0, y + bh / 2, 0]), "components": [
        {"type": "BoxCollider", "size": [bw, bh, bw]}, {"type": "RigidBody", "mass": 0.4, "angularDrag": ANGULAR_DRAG},
        {"type": "plonkit.Bottle"}], "children": [
        shape("glass", "cylinder", [0, -0.06, 0], [bw, 0.22, bw], "bottle"),
        shape("label", "cylinder", [0, -0.06, 0], [bw + 0.01, 0.08, bw + 0.01], "label"),
        shape("neck", "cylinder", [0, 0.2, 0], [0.1, 0.08, 0.1], "bottle"),
        shape("cap", "cylinder", [0, 0.27, 0], [0.11, 0.012, 0.11], "cap")]})
    return {"name": "fall_parent", "position": [0, HOOK_Y, 0], "children": pieces}


def stage(px, pw, ph):
    """The floor, the pillar and the rocks around it."""
    parts = [
        {"name": "ground", "position": [0, -0.25, 0], "scale": [24, 0.5, 8], "components": [
            {"type": "MeshFilter", "mesh": "primitives/cube"}, {"type": "MeshRenderer", "material": M + "floor"},
            {"type": "BoxCollider"}]},
        {"name": "pillar", "position": r3([px, ph / 2, 0]), "scale": r3([pw, ph, 1.4]), "components": [
            {"type": "MeshFilter", "mesh": "primitives/cube"}, {"type": "MeshRenderer", "material": M + "pillar"},
            {"type": "BoxCollider"}]},
        shape("pillar_top", "cube", [px, ph + 0.01, 0], [pw + 0.04, 0.02, 1.44], "pillar_top"),
    ]
    # Steep ramps wherever the pillar is not, falling away from it: nothing stands on them.
    x = -6.3
    while x <= 6.3:
        if abs(x - px) > pw / 2 + 0.6:
            tilt = 50 if x < px else -50
            parts.append({"name": "ground", "position": r3([x, 0.45, 0]), "rotation": [0, 0, tilt],
                          "scale": [1.3, 0.15, 1.6], "components": [
                              {"type": "MeshFilter", "mesh": "primitives/cube"},
                              {"type": "MeshRenderer", "material": M + "rock"}, {"type": "BoxCollider"}]})
        x += 0.9
    return {"name": "stage", "children": parts}


def level(n, spec):
    px, pw = spec["pillar"]
    ph = round(HOOK_Y - tower_height(spec["rows"]) - DROP, 3)
    return {"name": "level_%d" % n, "children": [stage(px, pw, ph), tower("level_%d" % n, spec["rows"], spec["break"])]}


def person():
    """The figure on the rail above, holding the rope the tower hangs from."""
    return {"name": "person", "position": [0, HOOK_Y + 1.45, 0], "children": [
        shape("leg_l", "cube", [-0.1, 0.3, 0], [0.14, 0.6, 0.16], "pants"),
        shape("leg_r", "cube", [0.1, 0.3, 0], [0.14, 0.6, 0.16], "pants"),
        shape("body", "cube", [0, 0.85, 0], [0.42, 0.55, 0.24], "shirt"),
        shape("head", "sphere", [0, 1.3, 0], [0.3, 0.3, 0.3], "skin"),
        shape("arm_l", "cube", [-0.28, 0.6, -0.05], [0.1, 0.45, 0.1], "shirt", rot=[0, 0, -10]),
        shape("arm_r", "cube", [0.28, 0.6, -0.05], [0.1, 0.45, 0.1], "shirt", rot=[0, 0, 10]),
        shape("rope", "cube", [0, -0.4, -0.2], [0.04, 2.1, 0.04], "rope"),
        shape("hook", "cube", [0, -1.45, -0.2], [0.5, 0.06, 0.06], "rail")]}


def full():
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def scene():
    tip = {"name": "tap_tip", "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [1000, 200],
         "anchoredPosition": [0, 160]},
        {"type": "Text", "text": "Hold and slide to aim\nRelease to drop the tower", "fontSize": 50,
         "alignment": "MiddleCenter", "color": "ffffff", "raycastTarget": False}]}
    write("plonkit/scene", {"name": "plonkit", "objects": [
        {"name": "settings", "components": [{"type": "RenderSettings", "ambientLight": [0.5, 0.5, 0.55, 1]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 8.2, -9], "rotation": [24, 0, 0],
         "components": [{"type": "Camera", "fieldOfView": 80, "backgroundColor": "9fd0ee"},
                        {"type": "FollowCamera", "cameraTarget": "camera_target", "direction": [0, 0, -1],
                         "distanceAway": 9, "distanceUp": 4, "targetSmooth": 4, "cameraSmooth": 4,
                         "_fixedUpdate": False}]},
        {"name": "sun", "rotation": [45, -30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "camera_target", "position": [0, 4.2, 0]},
        {"name": "world", "children": [
            {"name": "level_parent"}, person(),
            shape("rail", "cube", [0, HOOK_Y + 1.4, 0.1], [14, 0.1, 0.3], "rail")]},
        {"name": "Canvas", "layer": "UI", "components": [
            {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
            {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0},
            {"type": "AudioSource"},
            {"type": "plonkit.PlonkitMain", "world": "world", "levelLabel": "Canvas/level",
             "followCamera": "Main Camera", "person": "world/person", "levelCount": len(LEVELS)}],
         "children": [{"template": "prefabs/ui/level_label"}, tip, {"template": "prefabs/ui/panel_success"},
                      {"template": "prefabs/ui/panel_failed"}, {"template": "prefabs/ui/panel_normal"}]}]})


if __name__ == "__main__":
    for name, color in MATERIALS.items():
        write("plonkit/materials/" + name, {"shader": "standard", "color": color})
    for n, spec in enumerate(LEVELS):
        write("plonkit/prefabs/level_%d" % n, level(n, spec))
    scene()
