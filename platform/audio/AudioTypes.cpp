#include "platform/Platform.h"

namespace engine {

void registerAudioTypes() {}

}  // namespace engine
