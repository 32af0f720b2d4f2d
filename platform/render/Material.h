#pragma once
// A material: a shader name, named colour/float/int/vector/texture properties, keywords and a render queue.
// Renderers share materials loaded by path; a renderer's own copy comes from clone().
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/Texture.h"

namespace engine {

// Blend factors as the "_SrcBlend" / "_DstBlend" integer properties hold them.
enum class BlendMode {
    Zero = 0,
    One = 1,
    DstColor = 2,
    SrcColor = 3,
    OneMinusDstColor = 4,
    SrcAlpha = 5,
    OneMinusSrcColor = 6,
    DstAlpha = 7,
    OneMinusDstAlpha = 8,
    SrcAlphaSaturate = 9,
    OneMinusSrcAlpha = 10,
};

namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int Transparent = 3000;
constexpr int Overlay = 4000;
}  // namespace RenderQueue

// How the drawing code treats a shader name.
enum class ShaderKind { Standard, Unlit, Transparent, Particles };

class Material : public Object {
public:
    explicit Material(std::string shader = "standard");
    Material(const Material& other);
    Material& operator=(const Material&) = delete;
    // A copy for one renderer; its name gets " (Instance)".
    std::shared_ptr<Material> clone() const;

    // Loads "materials/x" (JSON): {"shader", "color", "mainTexture", "renderQueue", "keywords",
    // "floats", "ints", "colors", "vectors", "textures"}. nullptr and a log line when missing or malformed.
    static std::shared_ptr<Material> load(const std::string& path);
    // Parses material JSON text; throws AssetError naming `file` on bad input.
    static std::shared_ptr<Material> parse(const std::string& text, const std::string& file);
    // The material drawn when a renderer has none.
    static std::shared_ptr<Material> defaultMaterial();

    std::string name;
    const std::string& shader() const { return shader_; }
    void setShader(const std::string& s);
    ShaderKind shaderKind() const { return kind_; }

    // "_Color".
    Color color() const { return getColor("_Color"); }
    void setColor(const Color& c) { setColor("_Color", c); }
    // "_MainTex".
    std::shared_ptr<Texture> mainTexture() const { return getTexture("_MainTex"); }
    void setMainTexture(std::shared_ptr<Texture> t) { setTexture("_MainTex", std::move(t)); }
    // Tiling (xy) and offset (zw) of the main texture.
    Vector4 mainTextureScaleOffset() const;

    bool hasProperty(const std::string& n) const;
    // Absent properties read as 0 / black / null.
    float getFloat(const std::string& n) const;
    void setFloat(const std::string& n, float v) { floats_[n] = v; }
    int getInt(const std::string& n) const;
    void setInt(const std::string& n, int v) { ints_[n] = v; }
    Color getColor(const std::string& n) const;
    void setColor(const std::string& n, const Color& c) { colors_[n] = c; }
    Vector4 getVector(const std::string& n) const;
    void setVector(const std::string& n, const Vector4& v) { vectors_[n] = v; }
    std::shared_ptr<Texture> getTexture(const std::string& n) const;
    // A null texture clears the property.
    void setTexture(const std::string& n, std::shared_ptr<Texture> t);

    void enableKeyword(const std::string& k) { keywords_.insert(k); }
    void disableKeyword(const std::string& k) { keywords_.erase(k); }
    bool isKeywordEnabled(const std::string& k) const { return keywords_.count(k) != 0; }
    const std::set<std::string>& keywords() const { return keywords_; }

    // -1 means the shader's own queue.
    int renderQueue() const;
    void setRenderQueue(int q) { renderQueue_ = q < -1 ? -1 : q; }
    int rawRenderQueue() const { return renderQueue_; }

    // What the drawing code derives from the properties.
    bool blends() const;
    BlendMode srcBlend() const;
    BlendMode dstBlend() const;
    bool zWrite() const;
    // Alpha cut-off when "_ALPHATEST_ON" is enabled, else a negative number.
    float alphaCutoff() const;
    bool lit() const { return kind_ == ShaderKind::Standard; }

private:
    std::string shader_;
    ShaderKind kind_ = ShaderKind::Standard;
    int renderQueue_ = -1;
    std::map<std::string, float> floats_;
    std::map<std::string, int> ints_;
    std::map<std::string, Color> colors_;
    std::map<std::string, Vector4> vectors_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::set<std::string> keywords_;
};

}  // namespace engine
