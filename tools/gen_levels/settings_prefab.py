#!/usr/bin/env python3
"""Writes the shared settings panel prefab (assets/prefabs/ui/settings.json) that game scenes place with
{"template": "prefabs/ui/settings"}: a `SetButtons` panel at the top right holding the opener "btn_set" and
below it the option buttons "btn_sound", "btn_shake" and "btn_restart" (each folds with a real-time scale
tween). The option buttons are instances of prefabs/ui/button (its "title" is their label); the opener holds
only its two faces, "set" (its label over a bar) and "pause" (two bars), so that switching faces leaves
nothing of the other one on screen.

Run from anywhere: python3 tools/gen_levels/settings_prefab.py
"""
import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "prefabs", "ui",
                   "settings.json")
SIZE = [130, 130]


def mark(name, color, active=True):
    node = {"name": name} if active else {"name": name, "active": False}
    node["components"] = [
        {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0], "sizeDelta": [40, 40],
         "anchoredPosition": [-20, 20]},
        {"type": "Image", "color": color, "raycastTarget": False}]
    return node


def option(name, label, y, color, marks=True):
    node = {"template": "prefabs/ui/button", "name": name, "components": [
        {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [0, 0, 0], "duration": 0.15,
         "useRealTime": True}],
        "overrides": [
            {"path": "", "components": {"RectTransform": {"sizeDelta": SIZE, "anchoredPosition": [0, y]},
                                        "Image": {"color": color}}},
            {"path": "title", "components": {"Text": {"text": label, "fontSize": 40}}}]}
    if marks:
        node["children"] = [mark("yes", "40e040"), mark("no", "e04040", active=False)]
    return node


def bar(name, size, pos):
    return {"name": name, "components": [{"type": "RectTransform", "sizeDelta": size, "anchoredPosition": pos},
                                         {"type": "Image", "color": "ffffff", "raycastTarget": False}]}


def opener():
    """"btn_set": the button template's look and click binding, with the faces as its only children."""
    label = {"name": "label", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Text", "text": "Set", "fontSize": 44, "alignment": "MiddleCenter", "color": "ffffff",
         "raycastTarget": False}]}
    face_set = {"name": "set", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
        "children": [label, bar("bar", [60, 10], [0, -40])]}
    face_pause = {"name": "pause", "active": False, "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
        "children": [bar("left", [16, 56], [-15, 0]), bar("right", [16, 56], [15, 0])]}
    return {"name": "btn_set", "components": [
        {"type": "RectTransform", "sizeDelta": SIZE, "anchoredPosition": [0, 270]},
        {"type": "Image", "color": "606060"},
        {"type": "Button", "onClick": [{"target": "^", "component": "*", "method": "onBtnClicked",
                                        "arg": {"object": "."}}]}],
        "children": [face_set, face_pause]}


def prefab():
    return {"name": "settings", "components": [
        {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [160, 700],
         "anchoredPosition": [-20, -20]},
        {"type": "SetButtons"}],
        "children": [opener(), option("btn_sound", "Snd", 120, "3070d0"), option("btn_shake", "Vib", -30, "3070d0"),
                     option("btn_restart", "Rst", -180, "d07030", marks=False)]}


if __name__ == "__main__":
    with open(OUT, "w") as f:
        json.dump(prefab(), f, indent=1)
        f.write("\n")
