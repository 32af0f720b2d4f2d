#!/usr/bin/env python3
"""Writes the shared humanoid: its template, its animator controller and its clips, into assets/characters.

Run from anywhere: python3 tools/make_humanoid.py
The figure is built of primitive shapes on a bone tree (docs/characters.md lists the parts). Each bone is an
empty pivot at its joint with a kinematic rigid body and a joint to its parent bone; its shape is a child
"<bone>_mesh" holding the mesh and the collider. Clips turn the bones (Euler degrees, local) and move the hips.
Angles: a negative x turn swings a hanging limb forward (+z), a positive x turn leans the trunk forward.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jsonfmt import dumps  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "characters")


def write(rel, obj):
    path = os.path.join(OUT, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(obj) + "\n")


def r(x):
    return round(x, 3)


# ---- the figure ---------------------------------------------------------------------------------------

# name: (parent, pivot relative to the parent, mesh, mesh centre, mesh scale, material, mass, joint)
BONES = {
    "hips": (None, [0, 0.92, 0], "capsule", [0, 0.02, 0], [0.3, 0.1, 0.2], "body", 10, None),
    "spine": ("hips", [0, 0.08, 0], "capsule", [0, 0.08, 0], [0.28, 0.1, 0.19], "body", 8, "trunk"),
    "spine2": ("spine", [0, 0.16, 0], "capsule", [0, 0.12, 0], [0.36, 0.13, 0.22], "body", 10, "trunk"),
    "head": ("spine2", [0, 0.26, 0], "sphere", [0, 0.15, 0], [0.3, 0.3, 0.3], "skin", 5, "neck"),
    "upper_arm_l": ("spine2", [-0.23, 0.2, 0], "capsule", [0, -0.14, 0], [0.1, 0.15, 0.1], "body", 2.5, "shoulder"),
    "lower_arm_l": ("upper_arm_l", [0, -0.28, 0], "capsule", [0, -0.12, 0], [0.09, 0.13, 0.09], "body", 1.5, "elbow"),
    "hand_l": ("lower_arm_l", [0, -0.26, 0], "sphere", [0, -0.03, 0], [0.1, 0.1, 0.1], "skin", 0, None),
    "upper_arm_r": ("spine2", [0.23, 0.2, 0], "capsule", [0, -0.14, 0], [0.1, 0.15, 0.1], "body", 2.5, "shoulder"),
    "lower_arm_r": ("upper_arm_r", [0, -0.28, 0], "capsule", [0, -0.12, 0], [0.09, 0.13, 0.09], "body", 1.5, "elbow"),
    "hand_r": ("lower_arm_r", [0, -0.26, 0], "sphere", [0, -0.03, 0], [0.1, 0.1, 0.1], "skin", 0, None),
    "upper_leg_l": ("hips", [-0.1, -0.04, 0], "capsule", [0, -0.2, 0], [0.14, 0.21, 0.14], "legs", 7, "hip"),
    "lower_leg_l": ("upper_leg_l", [0, -0.42, 0], "capsule", [0, -0.2, 0], [0.12, 0.2, 0.12], "legs", 4, "knee"),
    "foot_l": ("lower_leg_l", [0, -0.43, 0], "cube", [0, 0.03, 0.05], [0.11, 0.06, 0.22], "legs", 0, None),
    "upper_leg_r": ("hips", [0.1, -0.04, 0], "capsule", [0, -0.2, 0], [0.14, 0.21, 0.14], "legs", 7, "hip"),
    "lower_leg_r": ("upper_leg_r", [0, -0.42, 0], "capsule", [0, -0.2, 0], [0.12, 0.2, 0.12], "legs", 4, "knee"),
    "foot_r": ("lower_leg_r", [0, -0.43, 0], "cube", [0, 0.03, 0.05], [0.11, 0.06, 0.22], "legs", 0, None),
}

# Joint limits (degrees). Ball joints: x between low and high, y and z within +-limit; hinges turn about x.
LOCKED = {"xMotion": "Locked", "yMotion": "Locked", "zMotion": "Locked",
          "angularXMotion": "Limited", "angularYMotion": "Limited", "angularZMotion": "Limited"}
JOINTS = {
    "trunk": dict(LOCKED, lowAngularXLimit={"limit": -20}, highAngularXLimit={"limit": 30},
                  angularYLimit={"limit": 20}, angularZLimit={"limit": 20}),
    "neck": dict(LOCKED, lowAngularXLimit={"limit": -40}, highAngularXLimit={"limit": 40},
                 angularYLimit={"limit": 45}, angularZLimit={"limit": 30}),
    "shoulder": dict(LOCKED, lowAngularXLimit={"limit": -90}, highAngularXLimit={"limit": 60},
                     angularYLimit={"limit": 40}, angularZLimit={"limit": 80}),
    "hip": dict(LOCKED, lowAngularXLimit={"limit": -90}, highAngularXLimit={"limit": 30},
                angularYLimit={"limit": 20}, angularZLimit={"limit": 35}),
    "elbow": {"useLimits": True, "limits": {"min": -130, "max": 5}},
    "knee": {"useLimits": True, "limits": {"min": -5, "max": 130}},
}


def path_of(name):
    parts = []
    while name:
        parts.append(name)
        name = BONES[name][0]
    return "/".join(reversed(parts))


def bone_node(name):
    parent, pivot, mesh, centre, scale, mat, mass, joint = BONES[name]
    mesh_node = {"name": name + "_mesh", "layer": "person", "position": centre, "scale": scale, "components": [
        {"type": "MeshFilter", "mesh": "primitives/" + mesh},
        {"type": "MeshRenderer", "materials": ["characters/materials/" + mat]}]}
    comps = []
    if mass:
        collider = {"capsule": {"type": "CapsuleCollider", "radius": 0.5, "height": 2},
                    "sphere": {"type": "SphereCollider", "radius": 0.5},
                    "cube": {"type": "BoxCollider", "size": [1, 1, 1]}}[mesh]
        mesh_node["components"].append(collider)
        comps.append({"type": "RigidBody", "mass": mass, "isKinematic": True, "drag": 0.1, "angularDrag": 0.5})
    if joint:
        spec = JOINTS[joint]
        kind = "HingeJoint" if "limits" in spec else "ConfigurableJoint"
        j = {"type": kind, "connectedBody": "humanoid/" + path_of(parent)}
        j.update(spec)
        comps.append(j)
    node = {"name": name, "layer": "person", "position": pivot}
    if comps:
        node["components"] = comps
    node["children"] = [mesh_node] + [bone_node(c) for c, b in BONES.items() if b[0] == name]
    return node


def humanoid():
    return {"name": "humanoid", "layer": "person", "components": [
        {"type": "Animator", "controller": "characters/humanoid_animator"}],
        "children": [bone_node("hips")]}


MATERIALS = {"body": "2f80ed", "skin": "ffd9b3", "legs": "23395d"}

# ---- the clips ------------------------------------------------------------------------------------------

KEYS = 12  # keys per loop of a periodic clip


def periodic(length, fn, keys=KEYS):
    """Keys of a looping curve: fn(phase in [0, 1)) -> [x, y, z], with the last key equal to the first."""
    out = []
    for i in range(keys + 1):
        ph = (i % keys) / keys
        out.append({"time": r(length * i / keys), "value": [r(v) for v in fn(ph)]})
    return out


def keyed(points):
    """Keys of a one-shot curve from (time, [x, y, z]) pairs."""
    return [{"time": r(t), "value": [r(x) for x in v]} for t, v in points]


def s(ph, shift=0.0):
    return math.sin(2 * math.pi * (ph + shift))


def c(ph, shift=0.0):
    return math.cos(2 * math.pi * (ph + shift))


HIPS = BONES["hips"][1]


def hips_at(dx=0.0, dy=0.0, dz=0.0):
    return [HIPS[0] + dx, HIPS[1] + dy, HIPS[2] + dz]


def loop_clip(name, length, bones):
    """bones: path-less bone name -> {"rotation": fn, "position": fn}; each fn maps a phase to a vector."""
    out = {}
    for bone, curves in bones.items():
        out[path_of(bone)] = {k: periodic(length, fn) for k, fn in curves.items()}
    return {"name": name, "length": length, "loop": True, "bones": out}


def once_clip(name, length, bones):
    """bones: bone name -> {"rotation": [(t, v)], "position": [(t, v)]}."""
    out = {}
    for bone, curves in bones.items():
        out[path_of(bone)] = {k: keyed(pts) for k, pts in curves.items()}
    return {"name": name, "length": length, "loop": False, "bones": out}


def gait(length, leg=30, knee=40, arm=25, elbow=20, lean=5, bob=0.03, chest=0, sway=0, arm_out=6):
    """A walking or running cycle: legs and arms swing in opposite phase."""
    return {
        "hips": {"position": lambda p: hips_at(sway * s(p), bob * abs(s(p)) - bob),
                 "rotation": lambda p: [0, 6 * s(p), sway * 60 * s(p)]},
        "spine": {"rotation": lambda p: [lean, -4 * s(p), 0]},
        "spine2": {"rotation": lambda p: [chest, -6 * s(p), 0]},
        "head": {"rotation": lambda p: [-lean - chest, 4 * s(p), 0]},
        "upper_leg_l": {"rotation": lambda p: [-leg * s(p), 0, 0]},
        "lower_leg_l": {"rotation": lambda p: [knee * max(0.0, c(p, -0.1)) + 5, 0, 0]},
        "upper_leg_r": {"rotation": lambda p: [leg * s(p), 0, 0]},
        "lower_leg_r": {"rotation": lambda p: [knee * max(0.0, -c(p, -0.1)) + 5, 0, 0]},
        "upper_arm_l": {"rotation": lambda p: [arm * s(p), 0, -arm_out]},
        "lower_arm_l": {"rotation": lambda p: [-elbow - 0.3 * elbow * s(p), 0, 0]},
        "upper_arm_r": {"rotation": lambda p: [-arm * s(p), 0, arm_out]},
        "lower_arm_r": {"rotation": lambda p: [-elbow + 0.3 * elbow * s(p), 0, 0]},
    }


def idle(length=2.0, look=0, slump=0, arms_fwd=0, elbow=8):
    return {
        "hips": {"position": lambda p: hips_at(0, 0.01 * s(p))},
        "spine2": {"rotation": lambda p: [slump + 2 * s(p), 0, 0]},
        "head": {"rotation": lambda p: [slump * 1.2, look * s(p), 0]},
        "upper_arm_l": {"rotation": lambda p: [-arms_fwd, 0, -5 - 3 * s(p)]},
        "lower_arm_l": {"rotation": lambda p: [-elbow, 0, 0]},
        "upper_arm_r": {"rotation": lambda p: [-arms_fwd, 0, 5 + 3 * s(p)]},
        "lower_arm_r": {"rotation": lambda p: [-elbow, 0, 0]},
    }


def clips():
    out = []
    out.append(loop_clip("idle", 2.0, idle()))
    out.append(loop_clip("idle_look", 3.0, idle(look=40)))
    out.append(loop_clip("aim_idle", 2.0, idle(arms_fwd=75, elbow=15)))
    crouch = idle(1.6)
    crouch.update({
        "hips": {"position": lambda p: hips_at(0, -0.3 + 0.01 * s(p))},
        "spine": {"rotation": lambda p: [25, 0, 0]},
        "upper_leg_l": {"rotation": lambda p: [-75, 0, -5]}, "upper_leg_r": {"rotation": lambda p: [-75, 0, 5]},
        "lower_leg_l": {"rotation": lambda p: [110, 0, 0]}, "lower_leg_r": {"rotation": lambda p: [110, 0, 0]},
    })
    out.append(loop_clip("crouch_idle", 1.6, crouch))
    out.append(loop_clip("sad", 3.0, idle(3.0, slump=22, elbow=4)))
    out.append(loop_clip("walk", 1.0, gait(1.0)))
    out.append(loop_clip("run", 0.7, gait(0.7, leg=48, knee=85, arm=55, elbow=75, lean=12, bob=0.06)))
    out.append(loop_clip("walk_proud", 1.0, gait(1.0, chest=-12, arm=15, elbow=10)))
    out.append(loop_clip("walk_confident", 1.0, gait(1.0, leg=34, arm=35, elbow=30, chest=-6)))
    out.append(loop_clip("walk_swagger", 1.2, gait(1.2, leg=28, arm=30, sway=0.05, arm_out=14)))
    out.append(loop_clip("walk_star", 1.0, gait(1.0, leg=36, knee=50, arm=45, elbow=60, chest=-10, bob=0.05)))
    carry = gait(0.8, leg=30, knee=40)
    carry.update({
        "upper_arm_l": {"rotation": lambda p: [-70, 0, 10]}, "upper_arm_r": {"rotation": lambda p: [-70, 0, -10]},
        "lower_arm_l": {"rotation": lambda p: [-25, 0, 0]}, "lower_arm_r": {"rotation": lambda p: [-25, 0, 0]},
    })
    out.append(loop_clip("carry", 0.8, carry))
    out.append(loop_clip("in_air", 0.6, {
        "spine": {"rotation": lambda p: [8, 0, 0]},
        "upper_arm_l": {"rotation": lambda p: [-30, 0, -60 - 10 * s(p)]},
        "upper_arm_r": {"rotation": lambda p: [-30, 0, 60 + 10 * s(p)]},
        "lower_arm_l": {"rotation": lambda p: [-30, 0, 0]}, "lower_arm_r": {"rotation": lambda p: [-30, 0, 0]},
        "upper_leg_l": {"rotation": lambda p: [-40, 0, 0]}, "upper_leg_r": {"rotation": lambda p: [-10, 0, 0]},
        "lower_leg_l": {"rotation": lambda p: [60, 0, 0]}, "lower_leg_r": {"rotation": lambda p: [80, 0, 0]},
    }))
    out.append(loop_clip("fall", 0.5, {
        "spine": {"rotation": lambda p: [-10, 0, 5 * s(p)]},
        "head": {"rotation": lambda p: [-20, 0, 0]},
        "upper_arm_l": {"rotation": lambda p: [-40 * s(p), 0, -140 - 20 * s(p)]},
        "upper_arm_r": {"rotation": lambda p: [40 * s(p), 0, 140 + 20 * s(p)]},
        "lower_arm_l": {"rotation": lambda p: [-30, 0, 0]}, "lower_arm_r": {"rotation": lambda p: [-30, 0, 0]},
        "upper_leg_l": {"rotation": lambda p: [-30 * s(p), 0, -10]}, "upper_leg_r": {"rotation": lambda p: [30 * s(p), 0, 10]},
        "lower_leg_l": {"rotation": lambda p: [40 + 20 * s(p), 0, 0]}, "lower_leg_r": {"rotation": lambda p: [40 - 20 * s(p), 0, 0]},
    }))
    out.append(loop_clip("fly", 1.0, {
        "spine": {"rotation": lambda p: [10, 0, 0]},
        "head": {"rotation": lambda p: [-25, 0, 0]},
        "upper_arm_l": {"rotation": lambda p: [0, 0, -85 - 15 * s(p)]},
        "upper_arm_r": {"rotation": lambda p: [0, 0, 85 + 15 * s(p)]},
        "lower_arm_l": {"rotation": lambda p: [-5, 0, 0]}, "lower_arm_r": {"rotation": lambda p: [-5, 0, 0]},
        "upper_leg_l": {"rotation": lambda p: [15 + 5 * s(p), 0, 0]}, "upper_leg_r": {"rotation": lambda p: [15 - 5 * s(p), 0, 0]},
        "lower_leg_l": {"rotation": lambda p: [20, 0, 0]}, "lower_leg_r": {"rotation": lambda p: [20, 0, 0]},
    }))
    out.append(loop_clip("climb", 1.0, {
        "hips": {"position": lambda p: hips_at(0, 0.04 * s(p, 0.25))},
        "upper_arm_l": {"rotation": lambda p: [-130 - 40 * s(p), 0, -10]},
        "upper_arm_r": {"rotation": lambda p: [-130 + 40 * s(p), 0, 10]},
        "lower_arm_l": {"rotation": lambda p: [-30 - 30 * s(p), 0, 0]},
        "lower_arm_r": {"rotation": lambda p: [-30 + 30 * s(p), 0, 0]},
        "upper_leg_l": {"rotation": lambda p: [-35 + 35 * s(p), 0, 0]},
        "upper_leg_r": {"rotation": lambda p: [-35 - 35 * s(p), 0, 0]},
        "lower_leg_l": {"rotation": lambda p: [50 - 40 * s(p), 0, 0]},
        "lower_leg_r": {"rotation": lambda p: [50 + 40 * s(p), 0, 0]},
    }))
    out.append(loop_clip("dance", 2.0, {
        "hips": {"position": lambda p: hips_at(0.08 * s(p), 0.04 * abs(s(2 * p)) - 0.04),
                 "rotation": lambda p: [0, 20 * s(p), 8 * s(p)]},
        "spine2": {"rotation": lambda p: [0, -15 * s(p), -10 * s(p)]},
        "head": {"rotation": lambda p: [10 * s(2 * p), 0, 10 * s(p)]},
        "upper_arm_l": {"rotation": lambda p: [0, 0, -140 - 25 * s(2 * p)]},
        "upper_arm_r": {"rotation": lambda p: [0, 0, 140 - 25 * s(2 * p)]},
        "lower_arm_l": {"rotation": lambda p: [-20 - 20 * s(2 * p), 0, 0]},
        "lower_arm_r": {"rotation": lambda p: [-20 + 20 * s(2 * p), 0, 0]},
        "upper_leg_l": {"rotation": lambda p: [-15 * max(0.0, s(p)), 0, -5]},
        "upper_leg_r": {"rotation": lambda p: [-15 * max(0.0, -s(p)), 0, 5]},
        "lower_leg_l": {"rotation": lambda p: [25 * max(0.0, s(p)) + 5, 0, 0]},
        "lower_leg_r": {"rotation": lambda p: [25 * max(0.0, -s(p)) + 5, 0, 0]},
    }))
    out.append(loop_clip("dance_show", 1.6, {
        "hips": {"position": lambda p: hips_at(0, 0.05 * abs(s(2 * p)) - 0.05), "rotation": lambda p: [0, 30 * s(p), 0]},
        "spine": {"rotation": lambda p: [5, 0, 12 * s(p)]},
        "upper_arm_l": {"rotation": lambda p: [-90 - 60 * s(2 * p), 0, -30]},
        "upper_arm_r": {"rotation": lambda p: [-90 + 60 * s(2 * p), 0, 30]},
        "lower_arm_l": {"rotation": lambda p: [-60, 0, 0]}, "lower_arm_r": {"rotation": lambda p: [-60, 0, 0]},
        "upper_leg_l": {"rotation": lambda p: [-30 * max(0.0, s(2 * p)), 0, -8]},
        "upper_leg_r": {"rotation": lambda p: [-30 * max(0.0, -s(2 * p)), 0, 8]},
        "lower_leg_l": {"rotation": lambda p: [45 * max(0.0, s(2 * p)), 0, 0]},
        "lower_leg_r": {"rotation": lambda p: [45 * max(0.0, -s(2 * p)), 0, 0]},
    }))
    out.append(loop_clip("cheer", 1.0, {
        "hips": {"position": lambda p: hips_at(0, 0.1 * max(0.0, s(p)))},
        "upper_arm_l": {"rotation": lambda p: [-10, 0, -155 - 15 * s(p)]},
        "upper_arm_r": {"rotation": lambda p: [-10, 0, 155 + 15 * s(p)]},
        "lower_arm_l": {"rotation": lambda p: [-15, 0, 0]}, "lower_arm_r": {"rotation": lambda p: [-15, 0, 0]},
        "lower_leg_l": {"rotation": lambda p: [15 * max(0.0, -s(p)), 0, 0]},
        "lower_leg_r": {"rotation": lambda p: [15 * max(0.0, -s(p)), 0, 0]},
    }))
    out.append(loop_clip("stagger", 1.2, {
        "hips": {"position": lambda p: hips_at(0.05 * s(p)), "rotation": lambda p: [0, 0, 8 * s(p)]},
        "spine": {"rotation": lambda p: [-12, 0, -10 * s(p)]},
        "head": {"rotation": lambda p: [-10, 15 * s(p, 0.25), 0]},
        "upper_arm_l": {"rotation": lambda p: [-20, 0, -50 - 20 * s(p)]},
        "upper_arm_r": {"rotation": lambda p: [-20, 0, 50 - 20 * s(p)]},
        "upper_leg_l": {"rotation": lambda p: [-15 * s(p), 0, -8]}, "upper_leg_r": {"rotation": lambda p: [15 * s(p), 0, 8]},
        "lower_leg_l": {"rotation": lambda p: [15, 0, 0]}, "lower_leg_r": {"rotation": lambda p: [15, 0, 0]},
    }))
    out.append(once_clip("die", 1.5, {
        "hips": {"position": [(0, hips_at()), (0.6, hips_at(0, -0.45, -0.2)), (1.0, hips_at(0, -0.78, -0.5))],
                 "rotation": [(0, [0, 0, 0]), (0.5, [-30, 0, 5]), (1.0, [-88, 0, 10])]},
        "spine": {"rotation": [(0, [0, 0, 0]), (1.0, [-10, 0, 0])]},
        "head": {"rotation": [(0, [0, 0, 0]), (0.8, [-30, 0, 0]), (1.2, [-10, 25, 0])]},
        "upper_arm_l": {"rotation": [(0, [0, 0, -5]), (0.6, [-60, 0, -60]), (1.1, [-10, 0, -95])]},
        "upper_arm_r": {"rotation": [(0, [0, 0, 5]), (0.6, [-60, 0, 60]), (1.1, [-10, 0, 95])]},
        "lower_arm_l": {"rotation": [(0, [-8, 0, 0]), (1.1, [-20, 0, 0])]},
        "lower_arm_r": {"rotation": [(0, [-8, 0, 0]), (1.1, [-20, 0, 0])]},
        "upper_leg_l": {"rotation": [(0, [0, 0, 0]), (0.6, [-50, 0, 0]), (1.0, [-10, 0, -10])]},
        "upper_leg_r": {"rotation": [(0, [0, 0, 0]), (0.6, [-30, 0, 0]), (1.0, [-20, 0, 10])]},
        "lower_leg_l": {"rotation": [(0, [0, 0, 0]), (0.6, [70, 0, 0]), (1.0, [10, 0, 0])]},
        "lower_leg_r": {"rotation": [(0, [0, 0, 0]), (0.6, [50, 0, 0]), (1.0, [30, 0, 0])]},
    }))
    out.append(once_clip("defeat", 2.0, {
        "hips": {"position": [(0, hips_at()), (0.8, hips_at(0, -0.42, 0.05))]},
        "spine": {"rotation": [(0, [0, 0, 0]), (0.8, [30, 0, 0])]},
        "head": {"rotation": [(0, [0, 0, 0]), (1.0, [35, 0, 0])]},
        "upper_leg_l": {"rotation": [(0, [0, 0, 0]), (0.8, [-90, 0, -5])]},
        "upper_leg_r": {"rotation": [(0, [0, 0, 0]), (0.8, [-10, 0, 5])]},
        "lower_leg_l": {"rotation": [(0, [0, 0, 0]), (0.8, [90, 0, 0])]},
        "lower_leg_r": {"rotation": [(0, [0, 0, 0]), (0.8, [100, 0, 0])]},
        "upper_arm_l": {"rotation": [(0, [0, 0, -5]), (0.8, [-30, 0, -5])]},
        "upper_arm_r": {"rotation": [(0, [0, 0, 5]), (0.8, [-60, 0, 5])]},
        "lower_arm_l": {"rotation": [(0, [-8, 0, 0]), (0.8, [-40, 0, 0])]},
        "lower_arm_r": {"rotation": [(0, [-8, 0, 0]), (0.8, [-60, 0, 0])]},
    }))
    out.append(once_clip("attack", 0.8, {
        "spine2": {"rotation": [(0, [0, 0, 0]), (0.25, [-8, -30, 0]), (0.45, [12, 25, 0]), (0.8, [0, 0, 0])]},
        "upper_arm_r": {"rotation": [(0, [0, 0, 5]), (0.25, [-160, 0, 20]), (0.45, [-40, 0, 10]), (0.8, [0, 0, 5])]},
        "lower_arm_r": {"rotation": [(0, [-8, 0, 0]), (0.25, [-60, 0, 0]), (0.45, [-5, 0, 0]), (0.8, [-8, 0, 0])]},
        "upper_leg_l": {"rotation": [(0, [0, 0, 0]), (0.45, [-30, 0, 0]), (0.8, [0, 0, 0])]},
        "lower_leg_l": {"rotation": [(0, [0, 0, 0]), (0.45, [30, 0, 0]), (0.8, [0, 0, 0])]},
    }))
    out.append(once_clip("throw", 0.8, {
        "spine2": {"rotation": [(0, [0, 0, 0]), (0.3, [-10, 35, 0]), (0.5, [15, -30, 0]), (0.8, [0, 0, 0])]},
        "upper_arm_r": {"rotation": [(0, [0, 0, 5]), (0.3, [-150, 0, 30]), (0.5, [-70, 0, 10]), (0.8, [-20, 0, 5])]},
        "lower_arm_r": {"rotation": [(0, [-8, 0, 0]), (0.3, [-110, 0, 0]), (0.5, [-10, 0, 0]), (0.8, [-8, 0, 0])]},
        "upper_arm_l": {"rotation": [(0, [0, 0, -5]), (0.3, [-70, 0, -20]), (0.5, [20, 0, -10]), (0.8, [0, 0, -5])]},
        "upper_leg_l": {"rotation": [(0, [0, 0, 0]), (0.3, [-25, 0, 0]), (0.8, [-10, 0, 0])]},
        "lower_leg_l": {"rotation": [(0, [0, 0, 0]), (0.3, [20, 0, 0]), (0.8, [10, 0, 0])]},
    }))
    out.append(once_clip("slap", 0.5, {
        "spine2": {"rotation": [(0, [0, 0, 0]), (0.15, [0, 35, 0]), (0.3, [0, -35, 0]), (0.5, [0, 0, 0])]},
        "upper_arm_r": {"rotation": [(0, [0, 0, 5]), (0.15, [-20, 40, 95]), (0.3, [-85, -40, 80]), (0.5, [0, 0, 5])]},
        "lower_arm_r": {"rotation": [(0, [-8, 0, 0]), (0.15, [-70, 0, 0]), (0.3, [-5, 0, 0]), (0.5, [-8, 0, 0])]},
    }))
    out.append(once_clip("hit", 0.6, {
        "spine2": {"rotation": [(0, [0, 0, 0]), (0.12, [-22, 10, 0]), (0.6, [0, 0, 0])]},
        "head": {"rotation": [(0, [0, 0, 0]), (0.12, [-30, -15, 0]), (0.6, [0, 0, 0])]},
        "upper_arm_l": {"rotation": [(0, [0, 0, -5]), (0.12, [-30, 0, -40]), (0.6, [0, 0, -5])]},
        "upper_arm_r": {"rotation": [(0, [0, 0, 5]), (0.12, [-30, 0, 40]), (0.6, [0, 0, 5])]},
    }))
    return out


# Animator states: name, clip, the "state" value that selects it (None: reached by play() only).
STATES = [
    ("idle", "idle", 17), ("idle_look", "idle_look", 45), ("aim_idle", "aim_idle", 14),
    ("crouch_idle", "crouch_idle", 16), ("sad", "sad", 22), ("walk", "walk", 5), ("run", "run", 6),
    ("in_air", "in_air", 7), ("dance", "dance", 8), ("stagger", "stagger", 10), ("die", "die", 13),
    ("attack", "attack", 18), ("hit", "hit", 21), ("walk_proud", "walk_proud", 26),
    ("walk_confident", "walk_confident", 27), ("walk_swagger", "walk_swagger", 28), ("walk_star", "walk_star", 32),
    ("defeat", "defeat", 31), ("cheer", "cheer", 33), ("dance_show", "dance_show", 34), ("carry", "carry", 35),
    ("throw", "throw", 40), ("fall", "fall", 41), ("fly", "fly", 42), ("climb", "climb", 43), ("slap", "slap", 44),
]


def controller():
    def when(v):
        return {"to": None, "conditions": [{"parameter": "state", "mode": "equals", "value": v}], "duration": 0.15}

    any_state = []
    for name, _, value in STATES:
        t = when(value)
        t["to"] = name
        any_state.append(t)
    zero = when(0)
    zero["to"] = "idle"
    any_state.insert(1, zero)
    return {
        "name": "humanoid_animator",
        "parameters": [{"name": "state", "type": "int", "default": 17}],
        "defaultState": "idle",
        "states": [{"name": n, "motion": "characters/clips/" + clip} for n, clip, _ in STATES],
        "anyState": any_state,
    }


def main():
    write("humanoid", humanoid())
    for name, color in MATERIALS.items():
        write("materials/" + name, {"shader": "standard", "color": color})
    for clip in clips():
        write("clips/" + clip["name"], clip)
    write("humanoid_animator", controller())


if __name__ == "__main__":
    main()
