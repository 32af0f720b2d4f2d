// Input scripts: any text parses or gives an InputScriptError.
#include "FuzzSupport.h"
#include "platform/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto s = engine::InputScript::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
        (void)s.events();
    } catch (const engine::InputScriptError&) {
    }
    return 0;
}
