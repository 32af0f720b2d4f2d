#include "framework/ui/TipsProgress.h"

#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

void XProgress::findParts() {
    if (!progressbar)
        if (Transform* t = transform().find("fore")) progressbar = t->gameObject().getComponent<Image>();
    if (!title)
        if (Transform* t = transform().find("title")) title = t->gameObject().getComponent<Text>();
}

void XProgress::start() { findParts(); }

void XProgress::setFill(float fill) {
    Image* bar = progressbar.get();
    if (!bar) return;
    bar->setFillAmount(fill);
    if (Text* label = title.get()) {
        // The whole percent of the fill read back; the small allowance keeps a fill reached by summed
        // frame times (0.2499999) at its percent (25).
        const int percent = static_cast<int>(std::floor(bar->fillAmount() * 100.0f + 1e-3f));
        label->text = std::to_string(percent) + "%";
    }
}

void XProgress::setProgress(float progress, bool animated) {
    findParts();
    if (animated) {
        _startProgress = getProgress();
        _endProgress = progress;
        _time = 0;
        _isAnimating = true;
        return;
    }
    setFill(progress);
}

float XProgress::getProgress() const {
    const Image* bar = progressbar.get();
    return bar ? bar->fillAmount() : 0.0f;
}

void XProgress::update() {
    if (!progressbar || !_isAnimating) return;
    _time = std::min(_time + Time::deltaTime(), 1.0f);
    // A second of summed frame times falls a hair short of 1 in floats; count that as the end.
    if (_time > 1.0f - 1e-4f) _time = 1;
    setFill(math::lerp(_startProgress, _endProgress, _time));
    if (_time >= 1) _isAnimating = false;
}

void registerTipsProgressTypes() {
    registerType<XProgress>("XProgress")
        .field("progressbar", &XProgress::progressbar)
        .field("title", &XProgress::title);
}
