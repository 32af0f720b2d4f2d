#!/usr/bin/env python3
"""Writes the bow-and-balloon shooter's content under assets/popwick/: the scene, its materials, the bullet,
balloon and attacker templates and the sixteen stage templates (stage_0..9, stage_boss_0..4, stage_bonus).

Run from anywhere: python3 tools/gen_levels/popwick_content.py
A stage's origin is where the player stands ("me_point"); its ground (layer "ground") runs along +z, the
attackers stand 6 to 9 ahead facing the player. The controller places stage i at (0, 3i + 3, 10i). The bonus
stage has no attackers: balloons hang on "dots" for arrows, and a wide invisible wall ("global_collider")
sweeps the flown attackers of the course forward into the cage high above it.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from jsonfmt import dumps  # noqa: E402
from ui_nodes import canvas_components, coin_counter, settings_buttons, upgrade_menu  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")
BALLOON_COLORS = ["ff3b30", "ff9500", "ffcc00", "34c759", "00c7be", "30b0ff", "5856d6", "af52de", "ff2d92",
                  "ff6f61"]
MATERIALS = {
    "ground": "7bc96f", "ground_side": "5a9a52", "crate": "b07a45", "skin": "ffd0a6", "shirt": "d83a3a",
    "pants": "3b3b58", "boss_shirt": "6b2fb3", "player": "3fa7f5", "bow": "8a5a2b", "string": "f2f2f2",
    "arrow": "e0e0e0", "cage": "f5c542", "post": "ffffff",
}


def write(rel, obj):
    path = os.path.join(ASSETS, rel + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(dumps(obj) + "\n")


def mat(name):
    return "popwick/materials/" + name


def shape(name, mesh, material, pos, scale, rot=None, extra=None, layer=None, material_path=None):
    node = {"name": name, "position": pos, "scale": scale, "components": [
        {"type": "MeshFilter", "mesh": "primitives/" + mesh},
        {"type": "MeshRenderer", "materials": [material_path or mat(material)]}] + (extra or [])}
    if rot:
        node["rotation"] = rot
    if layer:
        node["layer"] = layer
    return node


def box(name, layer, material, center, size, collider=True):
    return shape(name, "cube", material, center, size, extra=[{"type": "BoxCollider"}] if collider else [],
                 layer=layer)


def confetti(name="confetti", count=80):
    return {"name": name, "active": False, "rotation": [-90, 0, 0], "components": [
        {"type": "ParticleSystem", "duration": 2, "looping": False, "startLifetime": 2, "startSpeed": 8,
         "startSize": 0.2, "startColors": BALLOON_COLORS, "gravityModifier": 0.5, "fadeOut": True,
         "emission": {"rateOverTime": 0, "bursts": [{"time": 0, "count": count}]},
         "shape": {"shapeType": "Cone", "angle": 40, "radius": 1}}]}


# ---- templates -----------------------------------------------------------------------------------------

def balloon():
    """The bullet's balloon: a light body with a trigger (it pushes nothing) on a rope of limited length."""
    return {"name": "balloon", "components": [
        {"type": "RigidBody", "mass": 0.01, "useGravity": False, "constraints": "FreezeRotation"},
        {"type": "SphereCollider", "radius": 0.4, "isTrigger": True},
        {"type": "ConfigurableJoint", "xMotion": "Limited", "yMotion": "Limited", "zMotion": "Limited",
         "anchor": [0, -0.45, 0], "autoConfigureConnectedAnchor": False, "connectedAnchor": [0, 0, 0],
         "linearLimit": {"limit": 1.2}},
        {"type": "Balloon"}],
        "children": [
            shape("balloon", "sphere", "post", [0, 0, 0], [0.7, 0.85, 0.7]),
            shape("knot", "sphere", "post", [0, -0.45, 0], [0.1, 0.1, 0.1]),
            {"name": "line", "components": [
                {"type": "LineRenderer", "useWorldSpace": False, "positions": [[0, 0, 0], [0, 0, 1]],
                 "startWidth": 0.02, "endWidth": 0.02, "startColor": "ffffff", "endColor": "e0e0e0"}]},
            {"name": "line_point", "position": [0, -0.45, 0]},
            dict(confetti(count=30), position=[0, 0, 0])]}


def bullet():
    return {"name": "bullet", "components": [
        {"type": "RigidBody", "mass": 0.1, "useGravity": False, "isKinematic": True},
        {"type": "popwick.BallBullet"}],
        "children": [
            shape("shaft", "cylinder", "arrow", [0, 0, 0], [0.04, 0.3, 0.04], rot=[90, 0, 0]),
            shape("tip", "sphere", "bow", [0, 0, 0.3], [0.08, 0.08, 0.12]),
            shape("ball", "sphere", "shirt", [0, 0, -0.25], [0.12, 0.12, 0.12]),
            {"name": "trail", "active": False, "components": [
                {"type": "TrailRenderer", "time": 0.3, "startWidth": 0.06, "endWidth": 0, "emitting": False,
                 "startColor": "ffffff", "endColor": "ffffff00"}]}]}


def attacker(name, shirt, size=1.0, mass=1.2, root=None):
    """A puppet of six jointed parts on "enemy", pinned to an animated target body that walks."""
    s = size

    def part(pname, mesh, material, pos, scale, collider, m, joint=True):
        extra = [{"type": "RigidBody", "mass": round(m * mass, 3), "isKinematic": True, "drag": 3,
                  "angularDrag": 2}, collider]
        if joint:
            extra.append({"type": "ConfigurableJoint", "connectedBody": (root or name) + "/puppet/body",
                          "xMotion": "Locked", "yMotion": "Locked", "zMotion": "Locked",
                          "angularXMotion": "Limited", "angularYMotion": "Limited", "angularZMotion": "Limited"})
        return shape(pname, mesh, material, [round(p * s, 3) for p in pos], [round(c * s, 3) for c in scale],
                     extra=extra, layer="enemy")

    cap = {"type": "CapsuleCollider", "radius": 0.5, "height": 2}
    sph = {"type": "SphereCollider", "radius": 0.5}
    body = part("body", "capsule", shirt, [0, 1.15, 0], [0.42, 0.36, 0.3], cap, 0.4, joint=False)
    head = part("head", "sphere", "skin", [0, 1.72, 0], [0.36, 0.36, 0.36], sph, 0.15)
    leg_l = part("leg_l", "capsule", "pants", [-0.13, 0.45, 0], [0.16, 0.42, 0.16], cap, 0.15)
    leg_r = part("leg_r", "capsule", "pants", [0.13, 0.45, 0], [0.16, 0.42, 0.16], cap, 0.15)
    # The feet look down: the standing test casts along their negative forward axis, away from the ground.
    leg_l["children"] = [{"name": "foot_l", "position": [0, -1.0, 0], "rotation": [90, 0, 0]}]
    leg_r["children"] = [{"name": "foot_r", "position": [0, -1.0, 0], "rotation": [90, 0, 0]}]
    arm_l = part("arm_l", "capsule", shirt, [-0.32, 1.22, 0.1], [0.11, 0.3, 0.11], cap, 0.075)
    arm_r = part("arm_r", "capsule", shirt, [0.32, 1.22, 0.1], [0.11, 0.3, 0.11], cap, 0.075)
    for arm, z in ((arm_l, -35), (arm_r, 35)):
        arm["rotation"] = [-60, 0, z]
    # The target carries a copy of each part's pose, which the puppet follows while pinned.
    poses = [{"name": p["name"], "position": p["position"], **({"rotation": p["rotation"]} if "rotation" in p else {})}
             for p in (body, head, leg_l, leg_r, arm_l, arm_r)]
    target = {"name": "target", "layer": "person", "children": poses, "components": [
        {"type": "Animator", "controller": "animators/character"},
        {"type": "RigidBody", "mass": 2, "constraints": "FreezeRotation"},
        {"type": "CapsuleCollider", "radius": round(0.3 * s, 3), "height": round(1.8 * s, 3),
         "center": [0, round(0.9 * s, 3), 0]}]}
    return {"name": name, "components": [
        {"type": "popwick.Killer", "head": "./puppet/head",
         "feet": ["./puppet/leg_l/foot_l", "./puppet/leg_r/foot_r"]}],
        "children": [target, {"name": "puppet", "components": [
            {"type": "RagdollPuppet", "target": (root or name) + "/target", "mode": "Animated", "addJoints": False}],
            "children": [body, head, leg_l, leg_r, arm_l, arm_r]}]}


# ---- stages --------------------------------------------------------------------------------------------

def ground(length=11, width=9):
    return [box("ground", "ground", "ground", [0, -0.5, length / 2 - 1.5], [width, 1, length]),
            box("ground_side", "Default", "ground_side", [0, -2.5, length / 2 - 1.5], [width - 0.2, 3, length - 0.2],
                False)]


def stage(name, enemies, debris=(), extra=()):
    children = [{"name": "me_point", "position": [0, 0, 0]}] + ground()
    for i, (x, z) in enumerate(enemies):
        children.append({"name": "enemy_1_%d" % i, "position": [x, 0, z], "rotation": [0, 180, 0]})
    for i, (x, z, w, h) in enumerate(debris):
        children.append(box("crate_%d" % i, "debris", "crate", [x, h / 2, z], [w, h, w]))
    children.extend(extra)
    return {"name": name, "children": children}


# Ordinary stages: attackers (x, z) get more and start nearer as the number grows.
STAGES = [
    [(0, 8)],
    [(-1.5, 8), (1.5, 8.5)],
    [(-2, 7.5), (2, 8)],
    [(0, 7), (-2.5, 8.5), (2.5, 8.5)],
    [(-1, 7), (1.5, 7.5), (0, 9)],
    [(-2.5, 7), (0, 8), (2.5, 7)],
    [(-3, 7), (-1, 8), (1, 8), (3, 7)],
    [(-2, 6.5), (0, 7.5), (2, 6.5), (0, 9)],
    [(-3, 6.5), (-1, 7), (1, 7), (3, 6.5)],
    [(-3, 6), (-1.5, 7), (0, 8.5), (1.5, 7), (3, 6)],
]
CRATES = [(-3.6, 3, 0.8, 0.8), (3.6, 5, 1, 1)]


def boss_stage(k):
    boss = attacker("enemy_2_boss", "boss_shirt", size=1.3, mass=2.2, root="stage_boss_%d/enemy_2_boss" % k)
    boss["position"] = [0, 0, 8.5]
    boss["rotation"] = [0, 180, 0]
    escorts = [[(-2.5, 7.5)], [(-2.5, 7.5), (2.5, 7.5)], [(2.5, 7)], [(-3, 7), (3, 7)], [(-2.5, 6.5), (2.5, 6.5)]][k]
    return stage("stage_boss_%d" % k, escorts, CRATES, [boss])


def bonus_stage():
    children = [{"name": "me_point", "position": [0, 0, 0]}] + ground(16, 12)
    dots = []
    n = 0
    for row, y in enumerate((2.5, 4, 5.5)):
        for x in (-3.5, -1.2, 1.2, 3.5):
            dots.append({"name": "dot_%d" % n, "layer": "dots", "position": [x + (0.6 if row % 2 else 0), y, 8 + row],
                         "components": [{"type": "SphereCollider", "radius": 0.45}, {"type": "Balloon"}],
                         "children": [
                             shape("balloon", "sphere", "post", [0, 0, 0], [0.8, 0.95, 0.8],
                                   material_path="materials/balloon_colors/0"),
                             {"name": "line", "components": [
                                 {"type": "LineRenderer", "useWorldSpace": False,
                                  "positions": [[0, 0, 0], [0, 0, 1]], "startWidth": 0.02, "endWidth": 0.02}]},
                             {"name": "line_point", "position": [0, -0.5, 0]},
                             dict(confetti(count=30), position=[0, 0, 0])]})
            n += 1
    children.extend(dots)
    # The cage: a trigger high over the far end; its bars are drawn around it.
    cage_center, cage_size = [0, 254, 19], [60, 500, 12]
    bars = []
    for i, (x, z) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)]):
        bars.append(shape("bar_%d" % i, "cube", "cage", [x * 0.5, 0, z * 0.5], [0.02, 1, 0.02]))
    bars.append(shape("roof", "cube", "cage", [0, 0.5, 0], [1, 0.02, 1]))
    children.append({"name": "cage", "position": cage_center, "scale": cage_size, "components": [
        {"type": "BoxCollider", "isTrigger": True}, {"type": "popwick.CageSensor"}], "children": bars})
    children.append({"name": "end_point", "position": [0, 0, 25]})
    children.append({"name": "me_point_end", "position": [0, 1, 13]})
    # Sweeps the sky of the whole course forward, pushing the flown attackers into the cage.
    children.append({"name": "global_collider", "position": [0, 254, -40], "components": [
        {"type": "RigidBody", "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "size": [60, 500, 2]},
        {"type": "Actions", "actionType": "MoveTo", "moveFromPosition": [0, 254, -40],
         "moveToPosition": [0, 254, 16], "duration": 12, "useRigidBody": True}]})
    children.append(dict(confetti(count=150), position=[0, 2, 8]))
    bar_bg = {"name": "bg", "components": [
        {"type": "RectTransform", "sizeDelta": [500, 60]}, {"type": "Image", "color": "00000066"}]}
    progress = {"name": "progress", "components": [
        {"type": "RectTransform", "sizeDelta": [500, 60]},
        {"type": "Image", "color": "f5c542", "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 0}]}
    title = {"name": "title", "components": [
        {"type": "RectTransform", "sizeDelta": [400, 120], "anchoredPosition": [0, 110]},
        {"type": "Text", "text": "0", "fontSize": 110, "fontStyle": "Bold", "alignment": "MiddleCenter",
         "horizontalOverflow": "Overflow", "color": "ffffff"}]}
    children.append({"name": "ui", "position": [0, 4.5, 16], "scale": 0.012, "components": [
        {"type": "RectTransform", "sizeDelta": [600, 300]}, {"type": "Canvas", "renderMode": "WorldSpace"}],
        "children": [bar_bg, progress, title]})
    return {"name": "stage_bonus", "children": children}


# ---- the scene -----------------------------------------------------------------------------------------

def ui_rect(anchor, size, pos):
    return {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "sizeDelta": size,
            "anchoredPosition": pos}


def text(name, s, anchor, size, pos, font=64, color="ffffff"):
    return {"name": name, "components": [ui_rect(anchor, size, pos), {
        "type": "Text", "text": s, "fontSize": font, "fontStyle": "Bold", "alignment": "MiddleCenter",
        "horizontalOverflow": "Overflow", "color": color, "raycastTarget": False}]}


def button(name, path, anchor, size, pos, color, children, extra=None):
    return {"name": name, "components": [ui_rect(anchor, size, pos), {"type": "Image", "color": color},
                                         {"type": "Button", "onClick": [
                                             {"target": "Canvas", "component": "popwick.Popwick",
                                              "method": "onBtnClicked", "arg": {"object": path}}]}] + (extra or []),
            "children": children}


def canvas():
    c = [0.5, 0.5]
    main = upgrade_menu(button, text, text("label_level", "Level 1", c, [900, 160], [0, 0], 96),
                        (("btn_upgrade_speed", "SPEED"), ("btn_upgrade_size", "SIZE")))
    hold = text("hold_tip", "HOLD TO INFLATE, RELEASE TO SHOOT", [0.5, 1], [1000, 100], [0, -260], 44)
    hold["active"] = False
    coins = coin_counter(text)
    dark = {"name": "dark_screen", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Image", "color": "000000", "raycastTarget": False},
        {"type": "Actions", "actionType": "AlphaTo", "alphaFrom": 1, "alphaTo": 0, "duration": 0.6}]}
    set_buttons = settings_buttons(button, text)
    return {"name": "Canvas", "components": canvas_components(
        {"type": "popwick.Popwick", "me": "world/player", "followCamera": "Main Camera",
         "label_coins": "Canvas/coins/label_coins", "dark_screen": "Canvas/dark_screen",
         "setButtonsParent": "Canvas/set_buttons"}),
        "children": [main, hold, coins, set_buttons, dark]}


def player():
    string = lambda n: shape(n, "cube", "string", [0, 0, 0], [0.015, 0.015, 1])
    nock = {"name": "pt3", "position": [0, 0, -0.05], "components": [
        {"type": "Actions", "actionType": "MoveTo", "moveFromPosition": [0, 0, -0.05],
         "moveToPosition": [0, 0, -0.35], "duration": 0.2}],
        "children": [{"name": "emitter", "position": [0, 0, 0.25]}]}
    arrow = {"name": "arrow", "position": [0, 0, 0.1], "children": [
        shape("shaft", "cylinder", "arrow", [0, 0, 0], [0.04, 0.3, 0.04], rot=[90, 0, 0]),
        shape("ball", "sphere", "shirt", [0, 0, -0.2], [0.12, 0.12, 0.12])]}
    bow = {"name": "bow", "position": [0.35, 1.35, 0.35], "components": [
        {"type": "popwick.Bow", "pt1": "./pt1", "pt2": "./pt2", "pt3": "./pt3", "line1": "./line1",
         "line2": "./line2", "arrow": "./arrow", "emitter": "./pt3/emitter"}],
        "children": [
            shape("limb_top", "cube", "bow", [0, 0.3, 0.08], [0.05, 0.6, 0.05], rot=[-15, 0, 0]),
            shape("limb_bottom", "cube", "bow", [0, -0.3, 0.08], [0.05, 0.6, 0.05], rot=[15, 0, 0]),
            {"name": "pt1", "position": [0, 0.58, 0]}, {"name": "pt2", "position": [0, -0.58, 0]},
            nock, string("line1"), string("line2"), arrow]}
    return {"name": "player", "components": [
        {"type": "RigidBody", "isKinematic": True, "useGravity": False},
        {"type": "CapsuleCollider", "radius": 0.6, "height": 2, "center": [0, 1, 0], "isTrigger": True},
        {"type": "popwick.Me", "bow": "world/player/bow"},
        {"type": "Actions", "actionType": "MoveTo", "duration": 1.2, "isWorldPositon": True}],
        "children": [
            shape("body", "capsule", "player", [0, 0.95, 0], [0.45, 0.45, 0.35]),
            shape("head", "sphere", "skin", [0, 1.65, 0], [0.36, 0.36, 0.36]), bow]}


def scene():
    world = {"name": "world", "children": [{"name": "stages"}, player()]}
    camera = {"name": "Main Camera", "tag": "MainCamera", "position": [0, 6, -6], "rotation": [20, 0, 0],
              "components": [
                  {"type": "Camera", "fieldOfView": 60, "nearClipPlane": 0.1, "farClipPlane": 500,
                   "backgroundColor": "9fdcff"},
                  {"type": "FollowCamera", "distanceAway": 8, "distanceUp": 3.5, "targetOffset": [0, 1, 5],
                   "targetSmooth": 3, "cameraSmooth": 3},
                  {"type": "AudioListener"}],
              "children": [{"name": "light", "rotation": [45, -30, 0], "components": [
                  {"type": "Light", "intensity": 1.1}]}]}
    return {"name": "popwick", "objects": [
        camera, {"name": "render_settings", "components": [{"type": "RenderSettings", "ambientLight": "8c94a8"}]},
        world, canvas()]}


if __name__ == "__main__":
    for name, color in MATERIALS.items():
        write("popwick/materials/" + name, {"shader": "standard", "color": color})
    write("popwick/prefabs/balloon", balloon())
    write("popwick/prefabs/bullet", bullet())
    write("popwick/prefabs/enemy_1", attacker("enemy_1", "shirt"))
    for k, enemies in enumerate(STAGES):
        write("popwick/prefabs/levels_element/stage_%d" % k, stage("stage_%d" % k, enemies, CRATES))
    for k in range(5):
        write("popwick/prefabs/levels_element/stage_boss_%d" % k, boss_stage(k))
    write("popwick/prefabs/levels_element/stage_bonus", bonus_stage())
    write("popwick/scene", scene())
