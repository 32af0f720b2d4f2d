#pragma once
// An event that calls methods bound in scene files (by object, component type and method name)
// and listeners added in code. Cloning copies the bindings, never the code listeners.
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Message.h"
#include "platform/core/Ref.h"

namespace engine {

class GameObject;

// The fixed argument a binding passes; none means the event's own argument is passed.
using BindingArg = std::variant<std::monostate, int, float, std::string, Ref<GameObject>>;

struct EventBinding {
    Ref<GameObject> target;
    // Target "^" in files: the nearest object from `target` upward that has the component, found at each call.
    bool upward = false;
    std::string component;  // registered type name (a base type name matches derived ones); "*": any with the method
    std::string method;
    BindingArg arg;
};

class BoundEvent {
public:
    using Listener = std::function<void(const MessageArg&)>;

    std::vector<EventBinding> bindings;

    // Returns an id for removeListener.
    int addListener(Listener fn);
    void removeListener(int id);
    void removeAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    // Calls every binding, then every listener. Bindings whose target is gone are skipped. The listeners
    // are read once, before the first is called: a listener may destroy the event's owner.
    void invoke(const MessageArg& arg = {}) const;

private:
    // Shared, so a call works on the listeners as they were when it began without copying them.
    std::vector<std::pair<int, std::shared_ptr<const Listener>>> listeners_;
    int nextId_ = 1;
};

}  // namespace engine
