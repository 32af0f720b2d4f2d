/*
 * Stores a material as a shader name, keywords and maps of named values, and works out its render
 * state from them on each query. setShader sorts the name into a ShaderKind, which supplies the
 * defaults; keywords can change blending, and explicit ints such as _SrcBlend or _ZWrite override
 * both. parse builds a material from JSON through the setters, and load passes it to the Resources
 * cache.
 */
#include "platform/render/Material.h"

#include <algorithm>
#include <cctype>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/render/AssetJson.h"

namespace engine {

namespace {

// Matches parts of the name without regard to case, and the order matters: "particles/unlit" also
// contains "unlit" but must come out as Particles. "ui" counts only at the start, since a name
// like "fluid" contains it too.
ShaderKind kindOf(std::string s) {
    // Going through unsigned char matters because tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (s.find("particle") != std::string::npos || s.find("sprite") != std::string::npos ||
        s.rfind("ui", 0) == 0)
        return ShaderKind::Particles;
    if (s.find("unlit") != std::string::npos) return ShaderKind::Unlit;
    if (s.find("transparent") != std::string::npos || s.find("fade") != std::string::npos)
        return ShaderKind::Transparent;
    return ShaderKind::Standard;
}

template <class M>
auto lookup(const M& m, const std::string& n, typename M::mapped_type fallback) {
    auto it = m.find(n);
    return it == m.end() ? fallback : it->second;
}

// Clamping keeps any stored int within 0 to 10 before the cast: -3 becomes 0 and 42 becomes 10.
BlendMode blendFrom(int v) { return static_cast<BlendMode>(std::clamp(v, 0, 10)); }

}  // namespace

Material::Material(std::string shader) {
    setShader(shader);
    // Set from the start because getColor returns black for a missing name.
    colors_["_Color"] = Color::white();
}

// Written out by hand so the Object base starts fresh instead of being copied. A new member must
// be added here or clones lose it. Textures are shared with the source, while the value maps are
// separate copies.
Material::Material(const Material& o)
    : Object(),
      name(o.name),
      shader_(o.shader_),
      kind_(o.kind_),
      renderQueue_(o.renderQueue_),
      floats_(o.floats_),
      ints_(o.ints_),
      colors_(o.colors_),
      vectors_(o.vectors_),
      textures_(o.textures_),
      keywords_(o.keywords_) {}

std::shared_ptr<Material> Material::clone() const {
    auto m = std::make_shared<Material>(*this);
    m->name = name + " (Instance)";
    return m;
}

void Material::setShader(const std::string& s) {
    // shader_ and kind_ must change together, as the render state queries look only at the kind.
    shader_ = s.empty() ? "standard" : s;
    kind_ = kindOf(shader_);
}

std::shared_ptr<Material> Material::defaultMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto d = std::make_shared<Material>("standard");
        d->name = "Default-Material";
        return d;
    }();
    return m;
}

Vector4 Material::mainTextureScaleOffset() const {
    // Without an entry the scale is 1 and the offset 0, which leaves texture coordinates
    // unchanged.
    return lookup(vectors_, "_MainTex_ST", Vector4(1, 1, 0, 0));
}

bool Material::hasProperty(const std::string& n) const {
    return floats_.count(n) || ints_.count(n) || colors_.count(n) || vectors_.count(n) || textures_.count(n);
}

// Falls back to the ints, as getInt does to the floats, so a number is found whichever map it was
// stored in. If both maps hold the name, each getter prefers its own type.
float Material::getFloat(const std::string& n) const {
    auto it = floats_.find(n);
    if (it != floats_.end()) return it->second;
    auto i = ints_.find(n);
    return i == ints_.end() ? 0.0f : static_cast<float>(i->second);
}

int Material::getInt(const std::string& n) const {
    auto it = ints_.find(n);
    if (it != ints_.end()) return it->second;
    auto f = floats_.find(n);
    // The cast drops the fraction, so 2.9 reads as 2.
    return f == floats_.end() ? 0 : static_cast<int>(f->second);
}

Color Material::getColor(const std::string& n) const { return lookup(colors_, n, Color::black()); }
Vector4 Material::getVector(const std::string& n) const { return lookup(vectors_, n, Vector4(0)); }
std::shared_ptr<Texture> Material::getTexture(const std::string& n) const { return lookup(textures_, n, nullptr); }

void Material::setTexture(const std::string& n, std::shared_ptr<Texture> t) {
    // Null removes the entry, so hasProperty does not report an empty slot.
    if (t) textures_[n] = std::move(t);
    else textures_.erase(n);
}

int Material::renderQueue() const {
    // A negative value means no queue was chosen, and the kind decides.
    if (renderQueue_ >= 0) return renderQueue_;
    return kind_ == ShaderKind::Transparent || kind_ == ShaderKind::Particles ? RenderQueue::Transparent
                                                                               : RenderQueue::Geometry;
}

bool Material::blends() const {
    // One explicit factor is enough to let the factors decide; the other then comes from the
    // keywords or kind. One with Zero simply replaces the target, so even a Transparent material
    // set that way counts as opaque.
    if (ints_.count("_SrcBlend") || ints_.count("_DstBlend"))
        return !(srcBlend() == BlendMode::One && dstBlend() == BlendMode::Zero);
    if (kind_ == ShaderKind::Transparent || kind_ == ShaderKind::Particles) return true;
    return isKeywordEnabled("_ALPHABLEND_ON") || isKeywordEnabled("_ALPHAPREMULTIPLY_ON");
}

BlendMode Material::srcBlend() const {
    if (auto it = ints_.find("_SrcBlend"); it != ints_.end()) return blendFrom(it->second);
    // Checked before the kind: premultiplied colour already contains its alpha, and SrcAlpha would
    // apply it twice.
    if (isKeywordEnabled("_ALPHAPREMULTIPLY_ON")) return BlendMode::One;
    if (kind_ == ShaderKind::Transparent || kind_ == ShaderKind::Particles || isKeywordEnabled("_ALPHABLEND_ON"))
        return BlendMode::SrcAlpha;
    return BlendMode::One;
}

BlendMode Material::dstBlend() const {
    if (auto it = ints_.find("_DstBlend"); it != ints_.end()) return blendFrom(it->second);
    if (kind_ == ShaderKind::Transparent || kind_ == ShaderKind::Particles || isKeywordEnabled("_ALPHABLEND_ON") ||
        isKeywordEnabled("_ALPHAPREMULTIPLY_ON"))
        return BlendMode::OneMinusSrcAlpha;
    return BlendMode::Zero;
}

bool Material::zWrite() const {
    if (auto it = ints_.find("_ZWrite"); it != ints_.end()) return it->second != 0;
    // Blended surfaces leave depth alone by default so they do not hide what is drawn behind them
    // later.
    return !blends();
}

float Material::alphaCutoff() const {
    // Without the keyword a stored _Cutoff is ignored and -1, below any real alpha, is returned.
    if (!isKeywordEnabled("_ALPHATEST_ON")) return -1.0f;
    return floats_.count("_Cutoff") ? floats_.at("_Cutoff") : 0.5f;
}

std::shared_ptr<Material> Material::parse(const std::string& text, const std::string& file) {
    using render_detail::readKey;
    nlohmann::json j = render_detail::parseAssetJson(text, file);
    LoadContext ctx;
    ctx.file = file;
    render_detail::checkKeys(j, {"name", "shader", "color", "mainTexture", "renderQueue", "keywords", "floats", "ints",
                                 "colors", "vectors", "textures"},
                             ctx);
    std::string shader = "standard";
    readKey(j, "shader", shader, ctx);
    auto m = std::make_shared<Material>(shader);
    readKey(j, "name", m->name, ctx);
    Color c = Color::white();
    readKey(j, "color", c, ctx);
    m->setColor(c);
    // Stays -1 when the file names no queue, so renderQueue() picks one from the kind.
    int queue = -1;
    readKey(j, "renderQueue", queue, ctx);
    m->setRenderQueue(queue);
    std::vector<std::string> keywords;
    readKey(j, "keywords", keywords, ctx);
    for (auto& k : keywords) m->enableKeyword(k);
    // Walks one optional section of named values. ctx.pointer follows the entry being read, such
    // as "/floats/_Cutoff", so that an error can name its place, and is cleared afterwards so
    // later errors do not carry it.
    auto eachOf = [&](const char* key, auto&& fn) {
        auto it = j.find(key);
        if (it == j.end()) return;
        ctx.pointer = std::string("/") + key;
        if (!it->is_object()) ctx.fail("an object of named values, got " + describe(*it));
        for (auto& [k, v] : it->items()) {
            ctx.pointer = std::string("/") + key + "/" + k;
            fn(k, v);
        }
        ctx.pointer.clear();
    };
    eachOf("floats", [&](const std::string& k, const nlohmann::json& v) {
        float f = 0;
        FieldCodec<float>::read(v, f, ctx);
        m->setFloat(k, f);
    });
    eachOf("ints", [&](const std::string& k, const nlohmann::json& v) {
        int i = 0;
        FieldCodec<int>::read(v, i, ctx);
        m->setInt(k, i);
    });
    eachOf("colors", [&](const std::string& k, const nlohmann::json& v) { m->setColor(k, readColor(v, ctx)); });
    eachOf("vectors", [&](const std::string& k, const nlohmann::json& v) {
        Vector4 x(0);
        FieldCodec<Vector4>::read(v, x, ctx);
        m->setVector(k, x);
    });
    auto texture = [&](const std::string& k, const nlohmann::json& v) {
        // A null entry leaves the slot as it was instead of failing.
        if (v.is_null()) return;
        if (!v.is_string()) ctx.fail("a texture path, got " + describe(v));
        m->setTexture(k, Texture::load(v.get<std::string>()));
    };
    eachOf("textures", texture);
    // Read after "textures", so a path here replaces a _MainTex given there, while null keeps it.
    if (auto it = j.find("mainTexture"); it != j.end()) {
        ctx.pointer = "/mainTexture";
        texture("_MainTex", *it);
    }
    return m;
}

std::shared_ptr<Material> Material::load(const std::string& path) {
    auto read = [&](const std::string& text, const std::string& file) {
        auto m = parse(text, file);
        // A file without a name takes one from its path.
        if (m->name.empty()) m->name = Resources::baseName(path);
        return m;
    };
    return Resources::cachedJson<Material>(path, "material", read);
}

}  // namespace engine
