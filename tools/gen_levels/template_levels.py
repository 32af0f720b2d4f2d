#!/usr/bin/env python3
"""Writes the template scene's level templates (assets/template/prefabs/level_N.json).

Each level is a road of pieces on the "road" layer; the ball starts at the near end and the goal trigger
stands at the far end. Later levels shift the pieces sideways and narrow them, so the ball must be steered.
"""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "template", "prefabs")

# (x offset, width, length) per road piece, laid end to end along +z.
LEVELS = [
    [(0, 4, 12), (0, 4, 12), (0, 4, 12)],
    [(0, 4, 10), (1.5, 3, 8), (-1.5, 3, 8), (0, 3.5, 10)],
    [(0, 3.5, 8), (1.8, 2.4, 7), (-1.2, 2.2, 7), (1.0, 2.2, 7), (-1.5, 2.2, 7), (0, 3, 8)],
]


def piece(i, x, width, length, z):
    return {
        "name": "piece_%d" % i,
        "layer": "road",
        "position": [x, -0.25, z + length / 2],
        "scale": [width, 0.5, length],
        "components": [
            {"type": "MeshFilter", "mesh": "primitives/cube"},
            {"type": "MeshRenderer", "material": "materials/template/road" if i % 2 == 0 else "materials/template/edge"},
            {"type": "BoxCollider"},
        ],
    }


def level(n, pieces):
    road, z = [], 0.0
    for i, (x, w, l) in enumerate(pieces):
        road.append(piece(i, x, w, l, z))
        z += l
    last_x = pieces[-1][0]
    return {
        "name": "level",
        "children": [
            {"name": "road", "children": road},
            {"name": "player", "position": [0, 0.5, 1.5], "components": [
                {"type": "MeshFilter", "mesh": "primitives/sphere"},
                {"type": "MeshRenderer", "material": "materials/template/ball"},
                {"type": "SphereCollider", "radius": 0.5},
                {"type": "RigidBody", "isKinematic": True, "useGravity": False},
                {"type": "TemplatePlayer", "speed": 4 + n, "steer": 0.012},
            ]},
            {"name": "goal", "position": [last_x, 1, z - 1.5], "components": [
                {"type": "BoxCollider", "isTrigger": True, "size": [3, 2, 1]},
                {"type": "TemplateGoal"},
            ], "children": [
                {"name": "flag", "scale": [3, 0.1, 1], "position": [0, -0.95, 0], "components": [
                    {"type": "MeshFilter", "mesh": "primitives/cube"},
                    {"type": "MeshRenderer", "material": "materials/template/goal"},
                ]},
            ]},
        ],
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    for n, pieces in enumerate(LEVELS):
        with open(os.path.join(OUT, "level_%d.json" % n), "w") as f:
            json.dump(level(n, pieces), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
