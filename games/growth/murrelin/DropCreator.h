#pragma once
// A pedestal that holds a drop of one runner's colour and puts a new one on itself at the next 5 to 9
// second tick after its drop was taken.
#include "platform/core/Component.h"

namespace murrelin {

class DropCreator : public engine::Behaviour {
public:
    static constexpr const char* kDropTemplate = "murrelin/prefabs/drop";

    int colorType = -1;  // -1: a random colour 0 or 1 at initialisation
    bool initWhenStart = false;
    bool _initialized = false;
    float _waitTime = 0;

    void start() override;
    void update() override;
    void init();
    void createFluidDrop();
};

void registerDropCreatorTypes();

}  // namespace murrelin
