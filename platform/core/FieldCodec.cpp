/*
 * Turns JSON values into field values, copies event bindings for clones, and runs bound events. A
 * reader checks the value's kind and calls LoadContext::fail on a mismatch, which throws with the
 * file and JSON pointer, so callers keep ctx.pointer on the value being read. Object references
 * wait until the file is built: deferRef queues them with their position, and runFixups resolves
 * them once all objects exist. Queued assignments hold raw pointers into the fields, so that
 * storage must stay in place until then.
 */
#include "platform/core/FieldCodec.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

std::string describe(const nlohmann::json& j) {
    std::string s = j.dump();
    // Text over 40 characters keeps its first 37 plus three dots, so the shortened form is 40
    // long.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return std::string(j.type_name()) + " " + s;
}

nlohmann::json parseJsonDocument(const std::string& text, const std::string& file) {
    // Arrays and objects deeper than this are refused before they are built: deep values would take the
    // stack (and memory) of every reader that walks them.
    auto limitDepth = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // The outermost value starts at depth 0, so 128 nested levels pass and the 129th throws.
        // AssetError is not a JSON exception, so it passes both catch blocks below unchanged.
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth)
            throw AssetError(file + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        return true;
    };
    try {
        return nlohmann::json::parse(text, limitDepth);
    } catch (const nlohmann::json::parse_error& e) {
        std::size_t end = e.byte > 0 ? std::min<std::size_t>(e.byte - 1, text.size()) : 0;
        int line = 1, col = 1;
        for (std::size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string msg = e.what();
        // The library's message has its own tag and position in front; only the part from "syntax
        // error" on is kept, as the position is already given here.
        auto p = msg.find("syntax error");
        throw AssetError(file + ": at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
                         (p == std::string::npos ? msg : msg.substr(p)));
    } catch (const nlohmann::json::exception& e) {
        // A number out of range (1e400) and the like: the message without the library's tag.
        std::string msg = e.what();
        auto p = msg.find("] ");
        throw AssetError(file + ": " + (p == std::string::npos ? msg : msg.substr(p + 2)));
    }
}

void checkKeys(const nlohmann::json& j, std::initializer_list<const char*> allowed, LoadContext& ctx, bool pointAtKey) {
    if (!j.is_object()) ctx.fail("an object, got " + describe(j));
    for (auto& [k, v] : j.items()) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || k == a;
        if (!ok) {
            std::string list;
            for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
            // The pointer is not put back, because fail throws; the error then names the unknown
            // key itself.
            if (pointAtKey) ctx.pointer += "/" + k;
            ctx.fail("one of the keys " + list + ", got \"" + k + "\"");
        }
    }
}

void LoadContext::fail(const std::string& expected) const {
    throw AssetError(file + ": at " + (pointer.empty() ? std::string("/") : pointer) + ": expected " + expected);
}

// Saves the pointer and owner as they are now, since both will have moved on to other values by
// the time the fixups run.
void LoadContext::deferRef(const std::string& path, std::function<bool(GameObject*)> assign) {
    fixups_.push_back({path, pointer, owner, std::move(assign)});
}

void LoadContext::runFixups() {
    // The list is taken out first, so a reference deferred by an assign joins a new list and does
    // not disturb this loop.
    auto list = std::move(fixups_);
    fixups_.clear();
    for (auto& f : list) {
        // Restored so that a failure names the place where the reference was written.
        pointer = f.pointer;
        GameObject* g = resolve ? resolve(f.path, f.owner) : nullptr;
        if (!g) fail("an object at path \"" + f.path + "\"");
        // assign returns false when the object exists but lacks the component that the field
        // needs.
        if (!f.assign(g)) fail("a component of the field's type on \"" + f.path + "\"");
    }
}

// Accepts an index or an exact, case-sensitive name. With an empty list of names any integer
// passes; with three names only 0, 1 and 2 do, and 3 falls through to the error that lists the
// choices.
int readEnum(const nlohmann::json& j, const std::vector<std::string>& names, LoadContext& ctx) {
    if (j.is_number_integer()) {
        if (names.empty()) return j.get<int>();
        // With names, only their indexes are values of the enumeration.
        bool negative = !j.is_number_unsigned() && j.get<std::int64_t>() < 0;
        if (!negative && j.get<std::uint64_t>() < names.size()) return j.get<int>();
    }
    if (j.is_string()) {
        auto s = j.get<std::string>();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == s) return static_cast<int>(i);
    }
    std::string opts;
    for (auto& n : names) opts += (opts.empty() ? "" : ", ") + n;
    ctx.fail("an integer" + (opts.empty() ? std::string() : " or one of " + opts) + ", got " + describe(j));
}

float readFloat(const nlohmann::json& j, LoadContext& ctx) {
    // j must already be known to be a number, because get throws the library's own exception for
    // other kinds. Reading as double first lets 1e39 be seen as too large before the cast to
    // float.
    double d = j.get<double>();
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) ctx.fail("a number in the float range, got " + describe(j));
    return static_cast<float>(d);
}

bool readBool(const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_boolean()) ctx.fail("a boolean, got " + describe(j));
    return j.get<bool>();
}

long long readInteger(const nlohmann::json& j, long long lowest, unsigned long long max, LoadContext& ctx) {
    if (!j.is_number_integer()) ctx.fail("an integer, got " + describe(j));
    auto x = j.get<long long>();
    // max is compared as unsigned only for a positive x, since a negative one would convert to a
    // huge value. For a field from 0 to 255, both -1 and 256 fail.
    if (x < lowest || (x > 0 && static_cast<unsigned long long>(x) > max)) ctx.fail("an integer in range, got " + describe(j));
    return x;
}

float readNumberAsFloat(const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("a number, got " + describe(j));
    return readFloat(j, ctx);
}

double readNumberAsDouble(const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("a number, got " + describe(j));
    return j.get<double>();
}

void readFloatArray(const nlohmann::json& j, float* out, int n, LoadContext& ctx) {
    if (!j.is_array() || j.size() != static_cast<std::size_t>(n))
        ctx.fail("an array of " + std::to_string(n) + " numbers, got " + describe(j));
    for (int i = 0; i < n; ++i) {
        if (!j[static_cast<std::size_t>(i)].is_number()) ctx.fail("an array of numbers, got " + describe(j));
        out[i] = readFloat(j[static_cast<std::size_t>(i)], ctx);
    }
}

// Only sorts the value into a kind. A path is returned unresolved for the caller to defer, while a
// template is loaded at once and its root may be null.
RefValue readRefValue(const nlohmann::json& j, LoadContext& ctx) {
    RefValue v;
    if (j.is_null()) {
        v.kind = RefValue::Null;
    } else if (j.is_string()) {
        v.kind = RefValue::Path;
        v.path = j.get<std::string>();
    } else if (j.is_object() && j.contains("template")) {
        v.kind = RefValue::Template;
        v.root = templateRoot(j, ctx);
    } else {
        ctx.fail("an object path, {\"template\": path} or null, got " + describe(j));
    }
    return v;
}

std::size_t readArraySize(const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("an array, got " + describe(j));
    return j.size();
}

const nlohmann::json& arrayElement(const nlohmann::json& j, std::size_t i) { return j[i]; }

// On null, returns false and leaves path untouched, so the caller can clear its field instead of
// loading.
bool readResourcePath(const nlohmann::json& j, std::string& path, LoadContext& ctx) {
    if (j.is_null()) return false;
    if (!j.is_string()) ctx.fail("a resource path or null, got " + describe(j));
    path = j.get<std::string>();
    return true;
}

void FieldCodec<std::string>::read(const nlohmann::json& j, std::string& v, LoadContext& ctx) {
    if (!j.is_string()) ctx.fail("a string, got " + describe(j));
    v = j.get<std::string>();
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // tolower needs a value in the unsigned char range, and a plain char may be negative.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

Color readColor(const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#') s.erase(0, 1);
        if (s.size() != 6 && s.size() != 8) ctx.fail("a colour \"rrggbb\" or \"rrggbbaa\", got " + describe(j));
        // Alpha starts at 1, so the six-digit form is opaque. "ff8000" gives 255, 128 and 0, which
        // become 1, about 0.502 and 0.
        float ch[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < s.size() / 2; ++i) {
            int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
            if (hi < 0 || lo < 0) ctx.fail("hexadecimal digits in a colour, got " + describe(j));
            ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return {ch[0], ch[1], ch[2], ch[3]};
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float ch[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) ctx.fail("a colour of numbers, got " + describe(j));
            ch[i] = readFloat(j[i], ctx);
        }
        return {ch[0], ch[1], ch[2], ch[3]};
    }
    ctx.fail("a colour \"rrggbb\" or [r, g, b, a], got " + describe(j));
}

// A path that is not text is an error. With no loader set the result is a silent null, and a
// template that is not found gives a null with a warning, so the load goes on.
GameObject* templateRoot(const nlohmann::json& j, LoadContext& ctx) {
    const auto& t = j.at("template");
    if (!t.is_string()) ctx.fail("a template path string, got " + describe(t));
    if (!ctx.loadTemplate) return nullptr;
    GameObject* root = ctx.loadTemplate(t.get<std::string>());
    if (!root) Log::warning(ctx.file + ": template not found: " + t.get<std::string>());
    return root;
}

void FieldCodec<Quaternion>::read(const nlohmann::json& j, Quaternion& q, LoadContext& ctx) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float v[4];
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) ctx.fail("a rotation of numbers, got " + describe(j));
            v[i] = readFloat(j[i], ctx);
        }
        // Three numbers are Euler degrees; four are a quaternion.
        if (j.size() == 3) q = math::euler(v[0], v[1], v[2]);
        else {
            // The file order is x, y, z, w but the constructor takes w first, hence v[3] in front.
            Quaternion r(v[3], v[0], v[1], v[2]);
            float len = glm::length(r);
            // Scaled to unit length, so [0, 0, 0, 2] becomes the identity. A length near zero has
            // no direction to keep and would divide by zero, so it also gives the identity.
            q = len > 1e-6f ? r / len : math::identity;
        }
        return;
    }
    ctx.fail("a rotation [x, y, z] in degrees or [x, y, z, w], got " + describe(j));
}

void FieldCodec<math::Rect>::read(const nlohmann::json& j, math::Rect& r, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 4) ctx.fail("a rect [x, y, width, height], got " + describe(j));
    for (auto& v : j)
        if (!v.is_number()) ctx.fail("a rect of numbers, got " + describe(j));
    r = {readFloat(j[0], ctx), readFloat(j[1], ctx), readFloat(j[2], ctx), readFloat(j[3], ctx)};
}

// Bindings: [{"target": "path", "component": "Type", "method": "name", "arg": 3 | 1.5 | "text" | {"object": "path"}}]
void FieldCodec<BoundEvent>::read(const nlohmann::json& j, BoundEvent& e, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("an array of bindings, got " + describe(j));
    // References deferred by an earlier read of this field point into the old elements. Moving the
    // vector keeps those elements at their addresses, and the context holds them until the file is
    // done.
    if (!e.bindings.empty()) ctx.keepUntilDone(std::make_shared<std::vector<EventBinding>>(std::move(e.bindings)));
    e.bindings.clear();
    // Sized once and not grown below, because the deferred assignments keep pointers to these
    // elements and a reallocation would leave them dangling.
    e.bindings.resize(j.size());
    std::string base = ctx.pointer;
    for (std::size_t i = 0; i < j.size(); ++i) {
        // Each element gets its own position, such as base/0 for the first, which errors and
        // deferred references then report.
        ctx.pointer = base + "/" + std::to_string(i);
        const auto& b = j[i];
        if (!b.is_object()) ctx.fail("a binding object, got " + describe(b));
        for (auto& [k, _] : b.items())
            if (k != "target" && k != "component" && k != "method" && k != "arg")
                ctx.fail("a binding key (target, component, method, arg), got \"" + k + "\"");
        if (!b.contains("target") || !b["target"].is_string()) ctx.fail("\"target\": an object path");
        if (!b.contains("component") || !b["component"].is_string()) ctx.fail("\"component\": a type name");
        if (!b.contains("method") || !b["method"].is_string()) ctx.fail("\"method\": a method name");
        EventBinding& eb = e.bindings[i];
        eb.component = b["component"].get<std::string>();
        eb.method = b["method"].get<std::string>();
        // A named type and its method are checked at load, so a misspelling fails here with its
        // position. "*" names no type, so its method can only be looked up at each call.
        if (eb.component != "*") {
            const TypeInfo* info = TypeRegistry::instance().find(eb.component);
            if (!info) ctx.fail("a registered component type or \"*\", got \"" + eb.component + "\"");
            if (!info->method(eb.method)) ctx.fail("a method of " + eb.component + ", got \"" + eb.method + "\"");
        }
        EventBinding* slot = &eb;
        std::string target = b["target"].get<std::string>();
        // Upward targets start the search at the object that owns the field, so "^" resolves like
        // ".".
        if (target == "^") {
            eb.upward = true;
            target = ".";
        }
        ctx.deferRef(target, [slot](GameObject* g) {
            slot->target = Ref<GameObject>(g);
            return true;
        });
        if (b.contains("arg")) {
            const auto& a = b["arg"];
            // Integers are tested first because is_number is true for them as well: 3 is stored as
            // an int and 1.5 as a float.
            if (a.is_number_integer()) eb.arg = a.get<int>();
            else if (a.is_number()) eb.arg = readFloat(a, ctx);
            else if (a.is_string()) eb.arg = a.get<std::string>();
            else if (a.is_object() && a.contains("object") && a["object"].is_string()) {
                // arg stays empty until the fixups run and store the object.
                ctx.deferRef(a["object"].get<std::string>(), [slot](GameObject* g) {
                    slot->arg = Ref<GameObject>(g);
                    return true;
                });
            } else ctx.fail("an argument: number, text or {\"object\": path}, got " + describe(a));
        }
    }
    ctx.pointer = base;
}

// Copies the bindings and points object references at the clone. A target or object argument
// inside the copied tree becomes its copy, one outside stays the same object, and a reference
// already gone is left as it was. The destination's code listeners are not touched.
void FieldCodec<BoundEvent>::copy(const BoundEvent& s, BoundEvent& d, CloneContext& ctx) {
    d.bindings.clear();
    for (auto& b : s.bindings) {
        EventBinding nb = b;
        if (GameObject* t = b.target.get()) nb.target = Ref<GameObject>(static_cast<GameObject*>(ctx.remap(t)));
        if (auto* r = std::get_if<Ref<GameObject>>(&b.arg))
            if (GameObject* a = r->get()) nb.arg = Ref<GameObject>(static_cast<GameObject*>(ctx.remap(a)));
        d.bindings.push_back(std::move(nb));
    }
}

// Ids start at 1 and are not reused after a removal, so an old id cannot remove a newer listener.
int BoundEvent::addListener(Listener fn) {
    int id = nextId_++;
    listeners_.emplace_back(id, std::make_shared<const Listener>(std::move(fn)));
    return id;
}

void BoundEvent::removeListener(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (it->first == id) {
            listeners_.erase(it);
            // Returns at once, because erase has made the iterator invalid. An id that is not
            // found changes nothing.
            return;
        }
}

void BoundEvent::invoke(const MessageArg& arg) const {
    auto bindings_ = bindings;  // a call may change the bindings
    for (auto& b : bindings_) {
        GameObject* g = b.target.get();
        if (!g) continue;
        // Starts as the event's own argument and is replaced only when the binding fixes one. An
        // object argument that is gone is passed as a null Object pointer.
        MessageArg a = arg;
        if (auto* i = std::get_if<int>(&b.arg)) a = *i;
        else if (auto* f = std::get_if<float>(&b.arg)) a = *f;
        else if (auto* s = std::get_if<std::string>(&b.arg)) a = *s;
        else if (auto* r = std::get_if<Ref<GameObject>>(&b.arg)) a = static_cast<Object*>(r->get());
        // Without upward this runs once. With it, a binding that starts on a button tries the
        // button, then its parent, and so on until a component takes the call or the root has been
        // tried.
        for (; g; g = b.upward && g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr) {
            bool called = false;
            // Indexed, with the size read again each time, because a call may add components. At
            // most one component per object is called: the first live, matching one that has the
            // method.
            for (std::size_t i = 0; i < g->components().size() && !called; ++i) {
                Component* c = g->components()[i].get();
                if (!c->alive() || !c->typeInfo()) continue;
                if (b.component != "*" && !c->typeInfo()->is(b.component)) continue;
                if (const MethodInfo* m = c->typeInfo()->method(b.method)) {
                    m->call(*c, a);
                    called = true;
                }
            }
            // Leaves the loop before g is used again, since the call may have destroyed the
            // object.
            if (called || !b.upward) break;
        }
    }
    if (listeners_.empty()) return;
    // The listeners of this call sit on one stack shared by nested calls, which push above them.
    static thread_local std::vector<std::shared_ptr<const Listener>> stack;
    // Shrinks the stack back to its starting size on every way out, including an exception thrown
    // by a listener.
    struct Frame {
        std::size_t base = stack.size();
        ~Frame() { stack.resize(base); }
    } frame;
    for (auto& entry : listeners_) stack.push_back(entry.second);
    // Fixed before the first call. If this call holds entries 0 and 1, a nested one with three
    // listeners uses 2 to 4 and removes them before control returns here. A listener removed
    // meanwhile is still called this time, and one added meanwhile is not.
    const std::size_t end = stack.size();
    for (std::size_t i = frame.base; i < end; ++i) {
        // A local copy is needed because a nested invoke may grow the stack and move its elements
        // while this listener is running.
        std::shared_ptr<const Listener> fn = stack[i];
        (*fn)(arg);
    }
}

}  // namespace engine
