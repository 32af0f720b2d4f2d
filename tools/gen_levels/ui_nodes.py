"""UI pieces the content generators share: rect transforms of the scene format, the upgrade menu, the coin
counter and the settings buttons."""


def rect(size, pos=(0, 0), anchor=(0.5, 0.5), pivot=None):
    """A rect of `size` at `pos` from its anchor point (both anchors at `anchor`)."""
    c = {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor), "sizeDelta": list(size),
         "anchoredPosition": list(pos)}
    if pivot:
        c["pivot"] = list(pivot)
    return c


def stretch():
    """A rect filling its parent."""
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def canvas_components(controller):
    """The components of a game's "Canvas": an overlay scaled from 1080 x 1920, a sound source and its
    controller."""
    return [
        {"type": "RectTransform"},
        {"type": "Canvas", "renderMode": "ScreenSpaceOverlay"},
        {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1080, 1920],
         "matchWidthOrHeight": 0.5},
        {"type": "AudioSource"},
        controller]


def option_button(button, text, name, path, on, off, pos):
    """A settings option button "name" at `pos` with its switch marks "yes" (`on`) and "no" (`off`) and the
    real-time scale tween it folds with. `button` and `text` are the game's own node builders (see
    settings_buttons)."""
    c = [0.5, 0.5]
    scale = {"type": "Actions", "actionType": "ScaleTo", "scaleFrom": [1, 1, 1], "scaleTo": [0, 0, 0],
             "useRealTime": True, "duration": 0.1}
    node = button(name, path, c, [120, 120], [0, 0], "00000055",
                  [text("yes", on, c, [120, 120], [0, 0], 40), text("no", off, c, [120, 120], [0, 0], 40, "ff8080")],
                  [scale])
    node["components"][0]["anchoredPosition"] = list(pos)
    return node


def settings_buttons(button, text, name="set_buttons", parent="Canvas"):
    """The settings buttons of a controller that keeps them under an object of its own (`parent`/`name`, top
    left): the opener "btn_set" with its faces "set" and "pause", and below it "btn_sound", "btn_shake" and
    "btn_restart". The game's builders are called as button(name, path, anchor, size, pos, color, children,
    extra components) and text(name, text, anchor, size, pos, font size, color)."""
    c = [0.5, 0.5]
    path = parent + "/" + name + "/"
    options = [option_button(button, text, b, path + b, on, off, (0, -140 * (i + 1)))
               for i, (b, on, off) in enumerate((("btn_sound", "SND", "MUTE"), ("btn_shake", "VIB", "OFF"),
                                                 ("btn_restart", "RST", "RST")))]
    opener = button("btn_set", path + "btn_set", c, [120, 120], [0, 0], "00000055",
                    [text("set", "SET", c, [120, 120], [0, 0], 40), text("pause", "II", c, [120, 120], [0, 0], 56)])
    return {"name": name, "components": [rect((120, 120), (110, -90), (0, 1))], "children": [opener] + options}


def upgrade_menu(button, text, top, upgrades):
    """The menu "main" of a game with two upgrades: `top` (a node) in its "top" and in its "bottom" the button
    "btn_play" (label "title") over the buttons of `upgrades`, pairs of (button name, label), each with the
    labels "name", "level" and "coins". The builders are the game's own, as for settings_buttons."""
    c = [0.5, 0.5]
    play = button("btn_play", "Canvas/main/bottom/btn_play", c, [620, 170], [0, 0], "2fbf71",
                  [text("title", "Play", c, [620, 170], [0, 0], 76)])
    ups = []
    for i, (name, label) in enumerate(upgrades):
        ups.append(button(name, "Canvas/main/bottom/" + name, c, [300, 220], [-170 + 340 * i, -230], "f29f3d", [
            text("name", label, c, [300, 60], [0, 70], 48),
            text("level", "Lv.1", c, [300, 60], [0, 10], 44),
            text("coins", "100", c, [300, 60], [0, -60], 52, "fff3b0")]))
    return {"name": "main", "components": [stretch()], "children": [
        {"name": "top", "components": [rect((900, 200), (0, -330), (0.5, 1))], "children": [top]},
        {"name": "bottom", "components": [rect((900, 600), (0, 520), (0.5, 0))], "children": [play] + ups}]}


def coin_counter(text):
    """The coin counter "coins" at the top right: an "icon" and the label "label_coins"."""
    c = [0.5, 0.5]
    return {"name": "coins", "components": [rect((300, 100), (-200, -90), (1, 1))], "children": [
        {"name": "icon", "components": [rect((70, 70), (-90, 0)), {"type": "Image", "color": "ffcc00"}]},
        text("label_coins", "0", c, [200, 100], [40, 0], 64)]}
