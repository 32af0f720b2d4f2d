#!/usr/bin/env python3
"""Writes the tree-pruning game's content: assets/sapworth (scene, tree, branch, leaf and flower templates,
materials) and the break collider template the tree's branches carry. Run from the repository root."""
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
A = os.path.join(ROOT, "assets")


def write(path, obj):
    full = os.path.join(A, path + ".json")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


def material(name, color, shader="standard"):
    write("sapworth/materials/" + name, {"shader": shader, "color": color})


def cube(name, pos, scale, mat, rot=None, mesh="primitives/cube"):
    o = {"name": name, "position": pos, "scale": scale,
         "components": [{"type": "MeshFilter", "mesh": mesh},
                        {"type": "MeshRenderer", "materials": ["sapworth/materials/" + mat]}]}
    if rot:
        o["rotation"] = rot
    return o


def rect(**kw):
    c = {"type": "RectTransform"}
    c.update(kw)
    return c


def text(t, size, color="ffffff", align="MiddleCenter", **kw):
    c = {"type": "Text", "text": t, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}
    c.update(kw)
    return c


def world_label(name, t, size, color, pos=(0, 0, 0), width=300, align="MiddleLeft"):
    """A text in world space: its own world-space canvas at 1/100 scale, anchored at its left edge."""
    return {"name": name, "position": list(pos), "scale": 0.01,
            "components": [rect(sizeDelta=[width, 100], pivot=[0, 0.5]),
                           {"type": "Canvas", "renderMode": "WorldSpace"},
                           text(t, size, color, align, fontStyle="Bold", horizontalOverflow="Overflow")]}


# Materials.
material("bark", "7a5230")
material("leaf", "4caf50")
material("flower", "ff7eb6")
material("flower_heart", "ffe066")
material("ground", "6a9a3a")
material("soil", "6d4c41")
material("pot", "d1774a")
material("ruler", "ffffff")
material("red_line", "e53935")
material("finish", "ffc107")
material("highscore", "29b6f6")
material("point", "ffffff")

# A branch: its curve, its tube mesh and the four control points.
write("sapworth/prefabs/branch", {
    "name": "branch",
    "components": [
        {"type": "TBranch"},
        {"type": "Bezier3D", "resolution": 2, "thickness1": 0.25, "thickness2": 0.05},
        {"type": "MeshFilter"},
        {"type": "MeshRenderer", "materials": ["sapworth/materials/bark"]},
    ],
    "children": [{"name": str(k)} for k in range(4)],
})

grow_in = {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [0, 0, 0], "scaleTo": [1, 1, 1], "duration": 0.6}

# A leaf: a flat blade standing off the branch; its tween scales it in.
write("sapworth/prefabs/leaf", {
    "name": "leaf",
    "components": [{"type": "Leaf"}, dict(grow_in)],
    "children": [
        cube("blade", [0, 0.04, 0.24], [0.18, 0.03, 0.48], "leaf", rot=[-25, 0, 0], mesh="primitives/sphere"),
        cube("blade_1", [0.18, 0.06, -0.12], [0.16, 0.03, 0.42], "leaf", rot=[-20, 120, 0], mesh="primitives/sphere"),
    ],
})

# A flower: five petals round a yellow heart; it opens two seconds after the tip passed it.
petals = []
for i in range(5):
    import math
    a = i * 2 * math.pi / 5
    petals.append(cube("petal_%d" % i, [round(0.1 * math.cos(a), 3), 0.08, round(0.1 * math.sin(a), 3)],
                       [0.14, 0.04, 0.14], "flower", mesh="primitives/sphere"))
write("sapworth/prefabs/flower", {
    "name": "flower",
    "components": [{"type": "Leaf"}, dict(grow_in, duration=0.8)],
    "children": petals + [cube("heart", [0, 0.09, 0], [0.09, 0.07, 0.09], "flower_heart", mesh="primitives/sphere")],
})

# The break collider every growing branch carries four of (shared with the tree-limbed runner).
write("limbrel/prefabs/branch_break_collider", {
    "name": "collider",
    "layer": "branch_break",
    "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.12}, {"type": "BranchBreakTrigger"}],
})

# The level: a tree at the origin, unscaled (its heights are metres), waiting to grow, with a column of
# attraction points up to 16 m that widens with height.
write("sapworth/prefabs/level_0", {
    "name": "level_0",
    "children": [
        {"name": "tree", "components": [{
            "type": "TTtree", "updateFlag": False, "branchLimit": 60, "growingSpeed": 1.2,
            "randomPointDistanceLimit": 0.1, "stateWhenCantFoundPoint": "stop_growing",
            "x_grow_rate": 0.25, "z_grow_rate": 0.25, "sharpRate": 1}],
         "children": [
             {"template": "sapworth/prefabs/branch", "name": "branch", "overrides": [{"path": "", "components": {
                 "TBranch": {"tree": "level_0/tree", "length": 1.2, "canShake": True, "growLeaf": True,
                             "thicknessRate": 1.4, "radiusReduction": 0.72, "lengthReduction": 0.95},
                 "Bezier3D": {"startWithUpFace": True}}}]},
             {"name": "random_creator", "components": [{
                 "type": "PointCreator", "step": 40, "step_count": 5, "radius": 0.25, "radiusAddition": 0.0}],
              "children": [{"name": "0", "position": [0, 1.5, 0]}, {"name": "1", "position": [0, 16, 0]}]},
         ]},
    ],
})

# The scene.
label_bar = lambda name, mat, width=1.6, x=0: cube(name, [x + width / 2, 0, 0], [width, 0.05, 0.05], mat)
ui = {
    "name": "ui", "position": [0, 0, 0.8],
    "components": [{"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [0.6, 0.6, 0.6], "scaleTo": [1, 1, 1],
                    "duration": 0.4}],
    "children": [
        {"name": "stem", "position": [-2.1, 0, 0], "children": []},
        {"name": "items", "position": [-2.1, 0, 0], "children": [
            {"name": "item", "children": [label_bar("bar", "ruler", 0.5),
                                          world_label("title", "0Meters", 26, "ffffff", (0.55, 0.14, 0))]}]},
        {"name": "red_line", "position": [-2.1, 0, -0.05], "children": [
            label_bar("bar", "red_line", 2.1), world_label("title", "0.0 M", 32, "ff5252", (0.55, -0.2, 0))]},
        {"name": "success_line", "position": [0, 8, 0], "children": [
            label_bar("bar", "finish", 4.2, -2.1), world_label("title", "FINISH LINE - 8 M", 32, "ffd54f", (-1.55, 0.2, -0.05))]},
        {"name": "highscore_line", "position": [0, 0, 0], "active": False, "children": [
            label_bar("bar", "highscore", 4.2, -2.1), world_label("title", "BEST", 26, "4fc3f7", (1.2, 0.16, -0.05))]},
    ],
}
pot_clip = {"name": "pot_in", "length": 0.6, "loop": False,
            "scale": [{"time": 0, "value": [0.2, 0.2, 0.2]}, {"time": 0.4, "value": [1.15, 1.15, 1.15]},
                      {"time": 0.6, "value": [1, 1, 1]}]}


def button_bind(path):
    return None


scene = {
    "name": "sapworth",
    "objects": [
        {"name": "settings", "components": [{"type": "RenderSettings", "ambientLight": [0.45, 0.45, 0.5, 1]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 3, -7],
         "components": [{"type": "Camera", "fieldOfView": 60, "backgroundColor": "9fd4f5"},
                        {"type": "AudioListener"},
                        {"type": "FollowCamera", "cameraTarget": "world/camera_target", "distanceAway": 7,
                         "distanceUp": 1.5, "targetSmooth": 0.5, "cameraSmooth": 0.5}]},
        {"name": "sun", "rotation": [45, -35, 0], "components": [{"type": "Light", "intensity": 1.0}]},
        {"name": "world", "children": [
            ui,
            {"name": "camera_target", "position": [0, 3, 0]},
            {"name": "first_camera_pos", "position": [0, 3.5, -9]},
            {"name": "animation", "components": [{"type": "Animation", "clip": pot_clip, "playAutomatically": False}],
             "children": [
                 cube("pot", [0, -0.25, 0], [1.1, 0.5, 1.1], "pot", mesh="primitives/cylinder"),
                 cube("soil", [0, 0.01, 0], [1.0, 0.02, 1.0], "soil", mesh="primitives/cylinder")]},
            cube("ground", [0, -0.5, 6], [3, 1, 3], "ground", mesh="primitives/plane"),
            {"name": "level_parent"},
            {"name": "audio", "components": [{"type": "AudioSource"}]},
        ]},
        {"name": "Canvas", "layer": "UI",
         "components": [{"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
                        {"type": "CanvasScaler", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0},
                        {"type": "AudioSource"}],
         "children": [
             {"name": "controller",
              "components": [rect(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0]),
                             {"type": "SapworthMain", "world": "world", "levelLabel": "Canvas/controller/level",
                              "followCamera": "Main Camera", "hand": "Canvas/controller/hand"},
                             {"type": "AudioSource"}],
              "children": [
                  {"template": "prefabs/ui/level_label"},
                  {"name": "hint", "components": [
                      rect(anchorMin=[0.5, 1], anchorMax=[0.5, 1], anchoredPosition=[0, -200], sizeDelta=[1000, 90]),
                      text("Swipe to prune: grow past the line!", 48, "ffffff")]},
                  {"name": "hand_line",
                   "components": [rect(anchorMin=[0, 0], anchorMax=[1, 1], sizeDelta=[0, 0]), {"type": "HandLine"}],
                   "children": [
                       {"name": "line", "components": [rect(sizeDelta=[0, 12], pivot=[0, 0.5]),
                                                       {"type": "Image", "color": "ffffffd0", "raycastTarget": False}]},
                       {"name": "point1", "components": [rect(sizeDelta=[30, 30]),
                                                         {"type": "Image", "color": "ffffff", "raycastTarget": False}]},
                       {"name": "point2", "components": [rect(sizeDelta=[30, 30]),
                                                         {"type": "Image", "color": "ffffff", "raycastTarget": False}]},
                   ]},
                  {"name": "hand", "components": [rect(sizeDelta=[50, 50], pivot=[0.2, 0.9]),
                                                  {"type": "Image", "color": "ffe0b2c0", "raycastTarget": False}]},
                  {"template": "prefabs/ui/panel_success", "overrides": [
                      {"path": "", "components": {"Image": {"color": "00000000", "raycastTarget": False}}}]},
                  {"template": "prefabs/ui/panel_failed"},
                  {"template": "prefabs/ui/panel_normal"},
                  {"template": "prefabs/ui/settings"},
              ]},
         ]},
    ],
}
write("sapworth/scene", scene)
print("wrote assets/sapworth")
