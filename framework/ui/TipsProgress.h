#pragma once
// A progress bar: an image's fill amount with a percentage label, set at once or eased over one second.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class XProgress : public engine::Behaviour {
public:
    engine::Ref<engine::Image> progressbar;  // the child "fore"'s image when unset
    engine::Ref<engine::Text> title;         // the child "title"'s label when unset
    float _time = 0;
    float _endProgress = 0;
    float _startProgress = 0;
    bool _isAnimating = false;

    void start() override;
    void update() override;
    // Animated: eases from the current fill to `progress` over one second of scaled time.
    void setProgress(float progress, bool animated = false);
    // The bar's fill amount; 0 without a bar.
    float getProgress() const;

private:
    void findParts();
    void setFill(float fill);
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerTipsProgressTypes();
