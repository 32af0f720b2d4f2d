"""UI pieces the content generators share: rect transforms of the scene format."""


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
