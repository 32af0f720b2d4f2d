#!/usr/bin/env python3
"""Writes the dance game's content: the dance clips and their animator, materials, the glowing-copy effect,
the songs' level templates and the scene (assets/jivorin/).

Run from anywhere: python3 tools/gen_levels/jivorin_content.py
The dancer and its ghost are the shared humanoid standing on a stage riser whose top is at y = 0.45 (where
the glowing copy of a hit pose appears). Every move clip is 2 s long and loops; a move goes on to the next
only at the end of its loop (exit time 1), so the game can wait out the rest of the move after a hit. The
songs' music is one bar per move (tools/gen_sounds), so a faster song makes the dancer faster; later songs
are faster and put more poses off the beat.
"""
import math
import os
import sys

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, TOOLS)
from jsonfmt import dumps  # noqa: E402
from make_humanoid import BONES, path_of, periodic, keyed, s, c, hips_at  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui_nodes import canvas_components, rect  # noqa: E402

ASSETS = os.path.join(TOOLS, "..", "assets")
M = "jivorin/materials/"
STAGE_TOP = 0.45
MOVE = 2.0  # seconds of every move

# Songs: music clip, the pose time in each move (seconds into its 2 s clip), the figures' turn per move.
SONGS = [
    ("audio/dance_song_0", [1.5, 1.07, 1.5, 1.5, 1.5, 1.0, 1.83], [0, 0, 0, 90, 0, 90, 90], "e94f64"),
    ("audio/dance_song_1", [1.0, 1.5, 0.5, 1.25, 1.75, 1.5, 0.75], [0, 90, 0, 90, 0, -90, 90], "3c91e6"),
    ("audio/dance_song_2", [1.75, 0.75, 1.25, 0.35, 1.6, 1.1, 0.6], [90, 0, -90, 90, 0, -90, 90], "9b5de5"),
]


def write(rel, obj):
    path = os.path.join(ASSETS, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(obj) + "\n")


# ---- clips -----------------------------------------------------------------------------------------------
# Phases p run over the 2 s move once; every curve is periodic, so a move loops without a jump. Each move
# mixes a whole-move wave with a faster one, so its poses differ from one moment to the next.

def up(p, a, shift=0.0):
    """0 .. a and back once over the move (peak at phase 0.5 + shift)."""
    return a * 0.5 * (1 - c(p, shift))


MOVES = {
    # 1: the right arm sweeps up to the sky and down, the left follows later; a sway of the hips.
    1: {"hips": {"position": lambda p: hips_at(0.05 * s(p), -0.03 * abs(s(2 * p)))},
        "upper_arm_r": {"rotation": lambda p: [-10, 0, 15 + up(p, 150)]},
        "lower_arm_r": {"rotation": lambda p: [-10 - 20 * s(2 * p), 0, 0]},
        "upper_arm_l": {"rotation": lambda p: [-10, 0, -15 - up(p, 100, 0.25)]},
        "lower_arm_l": {"rotation": lambda p: [-30, 0, 0]},
        "head": {"rotation": lambda p: [0, 20 * s(p), 0]}},
    # 2: step-touch with claps: the knees lift in turn, the hands meet in front on every beat.
    2: {"hips": {"position": lambda p: hips_at(0.08 * s(p), -0.03 * abs(s(2 * p)))},
        "upper_leg_l": {"rotation": lambda p: [-45 * max(0.0, s(p)), 0, -5]},
        "lower_leg_l": {"rotation": lambda p: [70 * max(0.0, s(p)), 0, 0]},
        "upper_leg_r": {"rotation": lambda p: [-45 * max(0.0, -s(p)), 0, 5]},
        "lower_leg_r": {"rotation": lambda p: [70 * max(0.0, -s(p)), 0, 0]},
        "upper_arm_l": {"rotation": lambda p: [-60 - 25 * s(p, 0.25), 0, 10 - 25 * abs(s(2 * p))]},
        "upper_arm_r": {"rotation": lambda p: [-60 + 25 * s(p, 0.25), 0, -10 + 25 * abs(s(2 * p))]},
        "lower_arm_l": {"rotation": lambda p: [-40, 0, 0]}, "lower_arm_r": {"rotation": lambda p: [-40, 0, 0]}},
    # 3: punches to the sky, right then left, with a knee bounce.
    3: {"hips": {"position": lambda p: hips_at(0, -0.07 * abs(s(2 * p)))},
        "lower_leg_l": {"rotation": lambda p: [25 * abs(s(2 * p)), 0, 0]},
        "lower_leg_r": {"rotation": lambda p: [25 * abs(s(2 * p)), 0, 0]},
        "upper_leg_l": {"rotation": lambda p: [-12 * abs(s(2 * p)), 0, -6]},
        "upper_leg_r": {"rotation": lambda p: [-12 * abs(s(2 * p)), 0, 6]},
        "upper_arm_r": {"rotation": lambda p: [-20, 0, 20 + 150 * max(0.0, s(p))]},
        "lower_arm_r": {"rotation": lambda p: [-90 * (1 - max(0.0, s(p))), 0, 0]},
        "upper_arm_l": {"rotation": lambda p: [-20, 0, -20 - 150 * max(0.0, -s(p))]},
        "lower_arm_l": {"rotation": lambda p: [-90 * (1 - max(0.0, -s(p))), 0, 0]}},
    # 4: arms out like wings, the trunk leaning side to side (danced turned sideways).
    4: {"hips": {"position": lambda p: hips_at(0.04 * s(p)), "rotation": lambda p: [0, 0, 6 * s(p)]},
        "spine": {"rotation": lambda p: [0, 0, 18 * s(p, 0.1)]},
        "spine2": {"rotation": lambda p: [0, 10 * s(2 * p), 10 * s(p, 0.1)]},
        "upper_arm_l": {"rotation": lambda p: [0, 0, -85 - 30 * s(2 * p)]},
        "upper_arm_r": {"rotation": lambda p: [0, 0, 85 - 30 * s(2 * p)]},
        "lower_arm_l": {"rotation": lambda p: [-10 - 30 * max(0.0, s(p)), 0, 0]},
        "lower_arm_r": {"rotation": lambda p: [-10 - 30 * max(0.0, -s(p)), 0, 0]},
        "upper_leg_l": {"rotation": lambda p: [0, 0, -10 * max(0.0, s(p))]},
        "upper_leg_r": {"rotation": lambda p: [0, 0, 10 * max(0.0, -s(p))]}},
    # 5: the disco point: the right hand up across the body and down, the left on the hip, hips twisting.
    5: {"hips": {"position": lambda p: hips_at(0, -0.03 * abs(s(2 * p))), "rotation": lambda p: [0, 18 * s(p), 0]},
        "spine2": {"rotation": lambda p: [0, -12 * s(p), 8 * s(p)]},
        "upper_arm_r": {"rotation": lambda p: [-60 - 50 * s(p), 0, 90 + 60 * s(p)]},
        "lower_arm_r": {"rotation": lambda p: [-5, 0, 0]},
        "upper_arm_l": {"rotation": lambda p: [10, 0, -45]},
        "lower_arm_l": {"rotation": lambda p: [-100, 0, 0]},
        "upper_leg_r": {"rotation": lambda p: [-20 * max(0.0, -s(p)), 0, 12]},
        "lower_leg_r": {"rotation": lambda p: [30 * max(0.0, -s(p)), 0, 0]}},
    # 6: a high kick forward at the middle of the move, the arms swinging against it (danced sideways).
    6: {"hips": {"position": lambda p: hips_at(0, 0.04 * up(p, 1.0))},
        "spine": {"rotation": lambda p: [-up(p, 12), 0, 0]},
        "upper_leg_r": {"rotation": lambda p: [-up(p, 85), 0, 0]},
        "lower_leg_r": {"rotation": lambda p: [40 * abs(s(p)), 0, 0]},
        "upper_leg_l": {"rotation": lambda p: [up(p, 10), 0, 0]},
        "upper_arm_l": {"rotation": lambda p: [-up(p, 80), 0, -20]},
        "upper_arm_r": {"rotation": lambda p: [up(p, 40), 0, 30]},
        "lower_arm_l": {"rotation": lambda p: [-20, 0, 0]}, "lower_arm_r": {"rotation": lambda p: [-20, 0, 0]}},
    # 7: a twist with waving arms, one up while the other sweeps low (danced sideways).
    7: {"hips": {"position": lambda p: hips_at(0.03 * s(2 * p)), "rotation": lambda p: [0, 35 * s(p), 0]},
        "spine2": {"rotation": lambda p: [5, 15 * s(p, 0.1), 0]},
        "head": {"rotation": lambda p: [0, -30 * s(p), 0]},
        "upper_arm_r": {"rotation": lambda p: [-30 * s(p), 0, 100 + 60 * s(2 * p)]},
        "upper_arm_l": {"rotation": lambda p: [30 * s(p), 0, -100 + 60 * s(2 * p)]},
        "lower_arm_r": {"rotation": lambda p: [-30 - 30 * s(2 * p, 0.25), 0, 0]},
        "lower_arm_l": {"rotation": lambda p: [-30 + 30 * s(2 * p, 0.25), 0, 0]},
        "lower_leg_l": {"rotation": lambda p: [20 * abs(s(2 * p)), 0, 0]},
        "lower_leg_r": {"rotation": lambda p: [20 * abs(s(2 * p, 0.25)), 0, 0]}},
}

IDLE = {"hips": {"position": lambda p: hips_at(0, -0.03 * abs(s(2 * p)))},
        "head": {"rotation": lambda p: [4 * abs(s(2 * p)), 0, 0]},
        "upper_arm_l": {"rotation": lambda p: [-5, 0, -6 - 4 * abs(s(2 * p))]},
        "upper_arm_r": {"rotation": lambda p: [-5, 0, 6 + 4 * abs(s(2 * p))]},
        "lower_arm_l": {"rotation": lambda p: [-15, 0, 0]}, "lower_arm_r": {"rotation": lambda p: [-15, 0, 0]},
        "lower_leg_l": {"rotation": lambda p: [8 * abs(s(2 * p)), 0, 0]},
        "lower_leg_r": {"rotation": lambda p: [8 * abs(s(2 * p)), 0, 0]}}

# The final pose: arms flung up in a V, one leg out to the side, held.
FINAL = {"hips": {"position": [(0, hips_at()), (0.3, hips_at(0, 0.12)), (0.6, hips_at(-0.05, -0.04))]},
         "upper_arm_l": {"rotation": [(0, [0, 0, -10]), (0.4, [-15, 0, -150])]},
         "upper_arm_r": {"rotation": [(0, [0, 0, 10]), (0.4, [-15, 0, 150])]},
         "lower_arm_l": {"rotation": [(0, [-15, 0, 0]), (0.4, [-5, 0, 0])]},
         "lower_arm_r": {"rotation": [(0, [-15, 0, 0]), (0.4, [-5, 0, 0])]},
         "upper_leg_r": {"rotation": [(0, [0, 0, 0]), (0.6, [0, 0, 30])]},
         "upper_leg_l": {"rotation": [(0, [0, 0, 0]), (0.6, [0, 0, -5])]},
         "head": {"rotation": [(0, [0, 0, 0]), (0.6, [-15, 0, 8])]}}


def loop_clip(name, bones):
    out = {path_of(b): {k: periodic(MOVE, fn, 24) for k, fn in curves.items()} for b, curves in bones.items()}
    return {"name": name, "length": MOVE, "loop": True, "bones": out}


def clips():
    for k, bones in MOVES.items():
        write("jivorin/clips/move_%d" % k, loop_clip("move_%d" % k, bones))
    write("jivorin/clips/idle", loop_clip("idle", IDLE))
    final = {path_of(b): {k: keyed(pts) for k, pts in curves.items()} for b, curves in FINAL.items()}
    write("jivorin/clips/final", {"name": "final", "length": MOVE, "loop": False, "bones": final})


def when(v):
    return [{"parameter": "state", "mode": "equals", "value": v}]


def animator():
    """Moves "1" .. "7" reached by "state" = k; each goes on only at the end of its loop (exit time 1)."""
    states = [{"name": "idle", "motion": "jivorin/clips/idle",
               "transitions": [{"to": "1", "conditions": when(1)}]}]
    for k in range(1, 8):
        nxt = [{"to": str(k + 1), "exitTime": 1, "conditions": when(k + 1)}] if k < 7 else []
        nxt.append({"to": "1000", "exitTime": 1, "conditions": when(1000)})
        states.append({"name": str(k), "motion": "jivorin/clips/move_%d" % k, "transitions": nxt})
    states.append({"name": "1000", "motion": "jivorin/clips/final"})
    write("jivorin/dancer_animator", {"name": "dancer_animator",
                                      "parameters": [{"name": "state", "type": "int", "default": 0}],
                                      "defaultState": "idle", "states": states})


# ---- materials, effect, songs ----------------------------------------------------------------------------

MATERIALS = {
    "shirt": {"shader": "standard", "color": "ffcc33"},
    "pants": {"shader": "standard", "color": "2d3e75"},
    "skin": {"shader": "standard", "color": "f5c09a"},
    "ghost": {"shader": "transparent", "color": "8fe3ff6a"},
    "glow": {"shader": "particles/additive", "color": "ffe27ad0", "ints": {"_SrcBlend": 5, "_DstBlend": 1}},
    "floor": {"shader": "standard", "color": "2a2438"},
    "wall": {"shader": "standard", "color": "3a3150"},
    "speaker": {"shader": "standard", "color": "1b1b22"},
    "cone": {"shader": "standard", "color": "55556a"},
    "rim": {"shader": "standard", "color": "f2f2f2"},
}


def materials():
    for name, m in MATERIALS.items():
        write("jivorin/materials/" + name, m)
    for n, (_, _, _, color) in enumerate(SONGS):
        write("jivorin/materials/stage_%d" % n, {"shader": "standard", "color": color})
        write("jivorin/materials/light_%d" % n, {"shader": "unlit", "color": color})


def shape(name, mesh, pos, scale, material, rot=None):
    o = {"name": name, "position": [round(v, 3) for v in pos], "scale": [round(v, 3) for v in scale],
         "components": [{"type": "MeshFilter", "mesh": "primitives/" + mesh},
                        {"type": "MeshRenderer", "material": M + material}]}
    if rot:
        o["rotation"] = rot
    return o


def mesh_effect():
    write("jivorin/prefabs/mesh_effect", {"name": "mesh_effect", "components": [
        {"type": "MeshFilter"}, {"type": "MeshRenderer", "material": M + "glow"}]})


def speaker(name, x):
    return {"name": name, "position": [x, 0, -1.1], "children": [
        shape("box", "cube", [0, 0.7, 0], [0.7, 1.4, 0.6], "speaker"),
        shape("woofer", "cylinder", [0, 0.45, 0.31], [0.45, 0.01, 0.45], "cone", [90, 0, 0]),
        shape("tweeter", "cylinder", [0, 1.1, 0.31], [0.22, 0.01, 0.22], "cone", [90, 0, 0])]}


def song_level(n, music, times, turns):
    """A song's level: its moves and music, and the stage in the song's colour."""
    lights = [shape("light_%d" % i, "sphere", [-1.5 + 0.5 * i, 3.3, -2.0], [0.2, 0.2, 0.2], "light_%d" % n)
              for i in range(7)]
    return {"name": "level", "components": [
        {"type": "jivorin.DanceSong", "music": music, "timePoints": times, "rotations": turns}],
        "children": [
            shape("riser", "cylinder", [0, STAGE_TOP / 2, 0], [2.4, STAGE_TOP / 2, 2.4], "stage_%d" % n),
            shape("rim", "cylinder", [0, STAGE_TOP - 0.08, 0], [2.48, 0.03, 2.48], "rim"),
            speaker("speaker_l", -1.75), speaker("speaker_r", 1.75),
            {"name": "lights", "children": lights}]}


# ---- the scene --------------------------------------------------------------------------------------------

def figure(name, body, legs, skin, extra):
    overrides = [{"path": "", "components": {"Animator": {"controller": "jivorin/dancer_animator"}}}]
    for bone, spec in BONES.items():
        mat = {"body": body, "legs": legs, "skin": skin}[spec[5]]
        overrides.append({"path": path_of(bone) + "/" + bone + "_mesh",
                          "components": {"MeshRenderer": {"materials": [M + mat]}}})
    o = {"template": "characters/humanoid", "name": name, "position": [0, STAGE_TOP, 0], "overrides": overrides,
         "components": [{"type": "AnimatorUpdate", "_updateAnimator": False, "_idleAnimateId": 0,
                         "updateForward": False}]}
    o.update(extra)
    return o


def scene():
    tip = {"name": "tap_tip", "components": [
        rect((1000, 220), (0, 170), anchor=(0.5, 0)),
        {"type": "Text", "text": "Tap when the dancer strikes\nthe pose of the ghost", "fontSize": 52,
         "alignment": "MiddleCenter", "color": "ffffff", "raycastTarget": False},
        {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [1.06, 1.06, 1],
         "duration": 0.5, "repeat": -1, "reverseLoop": True, "_runAfterLoad": True}]}
    write("jivorin/scene", {"name": "jivorin", "objects": [
        {"name": "settings", "components": [{"type": "RenderSettings", "ambientLight": [0.45, 0.42, 0.55, 1]}]},
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1.8, 6.3], "rotation": [7, 180, 0],
         "components": [{"type": "Camera", "fieldOfView": 50, "backgroundColor": "17131f"}]},
        {"name": "sun", "rotation": [40, 160, 0], "components": [{"type": "Light", "intensity": 1.05}]},
        {"name": "world", "children": [
            shape("floor", "plane", [0, 0, 0], [1.2, 1, 1.2], "floor"),
            shape("wall", "cube", [0, 2.5, -2.2], [7, 5, 0.2], "wall"),
            {"name": "level_parent"},
            figure("dancer", "shirt", "pants", "skin", {}),
            figure("ghost", "ghost", "ghost", "ghost", {"active": False})]},
        {"name": "Canvas", "layer": "UI", "components": canvas_components(
            {"type": "jivorin.JivorinMain", "world": "world", "levelLabel": "Canvas/level", "levelCount": len(SONGS),
             "animatorUpdates": ["world/dancer", "world/ghost"]}),
         "children": [{"template": "prefabs/ui/level_label"}, tip,
                      {"template": "prefabs/ui/panel_success"}, {"template": "prefabs/ui/panel_failed"},
                      {"template": "prefabs/ui/panel_normal"}, {"template": "prefabs/ui/settings"}]}]})


if __name__ == "__main__":
    clips()
    animator()
    materials()
    mesh_effect()
    for n, (music, times, turns, _) in enumerate(SONGS):
        write("jivorin/prefabs/level_%d" % n, song_level(n, music, times, turns))
    scene()
