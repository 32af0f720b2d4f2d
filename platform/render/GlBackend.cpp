/*
 * Draws a frame description with OpenGL 3.3 or OpenGL ES 3 and runs full-screen shader passes into
 * render textures. A draw uploads the UI vertices once, goes through the camera passes (clear,
 * meshes and loose triangles, world-space UI back to front) and lays the screen UI on top. GPU
 * copies of meshes, textures and shaders are made when first needed, found by the source object's
 * address and freed once their owner is gone. While batching is on, a cache of bound state skips
 * repeated GL calls, so work outside a frame resets it through endOutsideWork. The GL context must
 * be current throughout.
 */
#include "platform/render/GlBackend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "platform/core/Log.h"

namespace engine {

namespace {

// 3 position, 3 normal, 2 uv and 4 colour floats make 48 bytes; padding or a new member would
// change the stride and the upload sizes, so it has to be noticed here.
static_assert(sizeof(RenderVertex) == 12 * sizeof(float), "vertex layout is 12 floats");

// Has no #version line, because init puts `header` in front for desktop GL or ES. A matrix
// attribute takes one location per column: iMvp fills 4 to 7, iModel 8 to 11 and iNormalMat 12 to
// 14, the numbers instanceLayout uses. With uInstanced at 0 the instance attributes are ignored
// and the uniforms count.
const char* kVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
// Instanced draws take the matrices per instance, worked out on the CPU as the uniforms are.
layout(location = 4) in mat4 iMvp;
layout(location = 8) in mat4 iModel;
layout(location = 12) in mat3 iNormalMat;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform int uInstanced;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    mat4 model = uInstanced == 1 ? iModel : uModel;
    mat4 mvp = uInstanced == 1 ? iMvp : uMvp;
    mat3 normalMat = uInstanced == 1 ? iNormalMat : uNormalMat;
    vWorld = (model * vec4(aPos, 1.0)).xyz;
    vNormal = normalMat * aNormal;
    vUv = aUv;
    vColor = aColor;
    gl_Position = mvp * vec4(aPos, 1.0);
}
)";

// The order of the steps matters. The base colour is picked by mask mode, then tested against
// uCutoff, then lit, fogged and last multiplied by alpha, so that fog mixes with straight colour.
// The test drops alpha strictly below the cutoff, so 0 keeps all fragments. uLightDir is the way
// the light travels and is negated for the dot product. Linear fog from 10 to 50 at distance 20
// gives f = 30 / 40 = 0.75, a quarter fog colour. A face seen from behind has its normal turned,
// so both sides take light.
const char* kFragmentShader = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec4 uTexST;
uniform int uLit;
uniform int uHasLight;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uCutoff;
uniform int uPremul;
// UI quads: a normal x of 1 marks a plain-colour quad drawn in a batch with a texture.
uniform int uUi;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
uniform vec3 uCamPos;
uniform int uMaskMode;
uniform sampler2D uMask1;
uniform sampler2D uMask2;
uniform int uHasMask1;
uniform int uHasMask2;
uniform float uMaskRotate;
uniform int uBackSide;
uniform float uColorPercent;
out vec4 fragColor;
// "sticker": the picture where the second mask is set and the first is not, plain paper where neither is,
// nothing where the first is set; the back side is plain colour. Masks turn about the middle by
// uMaskRotate degrees. "grayscale": the picture's grey blended back to its colour by uColorPercent.
vec4 masked() {
    if (uBackSide == 1) return uColor * vColor;
    float a = radians(uMaskRotate);
    vec2 d = vUv - vec2(0.5);
    vec2 m = vec2(0.5) + vec2(cos(a) * d.x - sin(a) * d.y, sin(a) * d.x + cos(a) * d.y);
    float m1 = uHasMask1 == 1 ? texture(uMask1, m).r : 0.0;
    float m2 = uHasMask2 == 1 ? texture(uMask2, m).r : 1.0;
    if (m1 > 0.5) discard;
    vec4 paper = vec4(0.97, 0.96, 0.92, 1.0);
    return (m2 > 0.5 ? texture(uTex, vUv) : paper) * vColor;
}
void main() {
    vec4 c;
    if (uMaskMode == 1) {
        c = masked();
    } else if (uMaskMode == 2) {
        c = texture(uTex, vUv * uTexST.xy + uTexST.zw) * vColor;
        float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
        c.rgb = mix(vec3(g), c.rgb, clamp(uColorPercent, 0.0, 1.0));
        c *= uColor;
    } else {
        vec4 t = uUi == 1 && vNormal.x > 0.5 ? vec4(1.0) : texture(uTex, vUv * uTexST.xy + uTexST.zw);
        c = t * uColor * vColor;
    }
    if (c.a < uCutoff) discard;
    if (uLit == 1) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 light = uAmbient;
        if (uHasLight == 1) {
            vec3 l = -normalize(uLightDir);
            float d = max(dot(n, l), 0.0);
            vec3 v = normalize(uCamPos - vWorld);
            vec3 h = normalize(l + v);
            float s = d > 0.0 ? pow(max(dot(n, h), 0.0), 32.0) * 0.25 : 0.0;
            c.rgb = c.rgb * (light + uLightColor * d) + uLightColor * s;
        } else {
            c.rgb = c.rgb * light;
        }
    }
    if (uFogMode > 0) {
        float dist = length(vWorld - uCamPos);
        float f = 1.0;
        if (uFogMode == 1) f = (uFogParams.y - dist) / max(uFogParams.y - uFogParams.x, 0.0001);
        else if (uFogMode == 2) f = exp(-uFogParams.z * dist);
        else f = exp(-(uFogParams.z * dist) * (uFogParams.z * dist));
        c.rgb = mix(uFogColor, c.rgb, clamp(f, 0.0, 1.0));
    }
    if (uPremul == 1) c.rgb *= c.a;
    fragColor = c;
}
)";

// The return after the switch serves a value outside the enumerators, such as one cast from a
// number, with GL_ONE.
GLenum blendFactor(BlendMode m) {
    switch (m) {
        case BlendMode::Zero: return GL_ZERO;
        case BlendMode::One: return GL_ONE;
        case BlendMode::DstColor: return GL_DST_COLOR;
        case BlendMode::SrcColor: return GL_SRC_COLOR;
        case BlendMode::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendMode::SrcAlpha: return GL_SRC_ALPHA;
        case BlendMode::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendMode::DstAlpha: return GL_DST_ALPHA;
        case BlendMode::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendMode::SrcAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
        case BlendMode::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

// The map that holds these is keyed by the mesh's address, which a later mesh may get again;
// `owner` tells the two apart, because it expires with the first one. The version and the two
// counts record what was last uploaded, and mesh() compares them to decide on a new upload.
struct GpuMesh {
    std::weak_ptr<const Mesh> owner;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint instancedVao = 0;  // the same buffers plus the instance matrices; made on first instanced draw
    std::uint64_t version = 0;
    std::size_t vertexCount = 0, sourceIndexCount = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // first index, count per sub-mesh
};

// Uses the same owner check as GpuMesh. Version and size describe the pixels last uploaded, and
// tex stays 0 until texture() first makes the object.
struct GpuTexture {
    std::weak_ptr<const Texture> owner;
    GLuint tex = 0;
    std::uint64_t version = 0;
    int width = 0, height = 0;
    // -1 equals no GL filter or wrap constant, so the first applySampling call finds a difference
    // and sets both.
    GLint filter = -1, wrap = -1;  // as last set on the texture object
};

// A render texture's storage: the texture and a framebuffer with it as the colour attachment.
struct GpuTarget {
    std::weak_ptr<const RenderTexture> owner;
    GLuint tex = 0, fbo = 0;
    int width = 0, height = 0;  // as made (a resized texture is made again)
    bool complete = false;
    GLint filter = -1, wrap = -1;
};

// Sets the bound texture object's filter and wrap, and notes them in `g`.
template <class Gpu>
void setSampling(Gpu& g, GLint filter, GLint wrap) {
    // glTexParameteri works on the texture bound on the active unit, so the caller must have bound
    // the one `g` describes. Otherwise the notes below would be made for one object and the
    // settings for another.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.filter = filter;
    g.wrap = wrap;
}

// The bound texture object samples as `t` asks (filter and wrap); parameters are set only when they
// differ from what `g` last set, or always when `force`.
template <class Gpu>
void applySampling(Gpu& g, const Texture& t, bool force) {
    // Two choices are enough here: a filter other than Point samples linearly, and a wrap other
    // than Repeat clamps to the edge.
    const GLint filter = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = t.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    if (!force && g.filter == filter && g.wrap == wrap) return;
    setSampling(g, filter, wrap);
}

// A shader that failed to build keeps its entry too, with program 0 and the message, so it is not
// compiled again at each use while its owner lives. `locations` also remembers -1 for names the
// program does not have.
struct GpuPass {
    std::weak_ptr<const PassShader> owner;
    GLuint program = 0;
    std::string error;  // why it cannot be built; empty once built
    std::unordered_map<std::string, GLint> locations;
};

struct GlFormat {
    GLint internal;
    GLenum format, type;
};

// The half formats are moved as GL_FLOAT and converted by the driver, so code on the CPU side
// handles plain floats or, for RGBA8, bytes. The storage made in storage() and the writes in
// writeRenderTexture both take their format from here and so stay in step.
GlFormat glFormat(RenderTextureFormat f) {
    switch (f) {
        case RenderTextureFormat::RGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case RenderTextureFormat::RHalf: return {GL_R16F, GL_RED, GL_FLOAT};
        case RenderTextureFormat::RGHalf: return {GL_RG16F, GL_RG, GL_FLOAT};
        case RenderTextureFormat::RGBAHalf: return {GL_RGBA16F, GL_RGBA, GL_FLOAT};
        case RenderTextureFormat::RFloat: return {GL_R32F, GL_RED, GL_FLOAT};
        case RenderTextureFormat::RGFloat: return {GL_RG32F, GL_RG, GL_FLOAT};
        case RenderTextureFormat::RGBAFloat: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// Full-screen triangle for passes: vertex ids 0, 1, 2 cover the target.
const char* kPassVertexShader = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The blit: bilinear taps at the target's texel centres, edges clamped (as the null backend does).
const char* kBlitShader = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uSrc;
uniform vec2 uDstSize;
void main() {
    ivec2 n = textureSize(uSrc, 0);
    vec2 p = clamp(gl_FragCoord.xy * vec2(n) / uDstSize - 0.5, vec2(0.0), vec2(n - 1));
    ivec2 a = ivec2(p);
    ivec2 b = min(a + 1, n - 1);
    vec2 f = p - vec2(a);
    vec4 v00 = texelFetch(uSrc, a, 0), v10 = texelFetch(uSrc, ivec2(b.x, a.y), 0);
    vec4 v01 = texelFetch(uSrc, ivec2(a.x, b.y), 0), v11 = texelFetch(uSrc, b, 0);
    vec4 lo = v00 + (v10 - v00) * f.x, hi = v01 + (v11 - v01) * f.x;
    fragColor = lo + (hi - lo) * f.y;
}
)";

// Per instance: mvp, model and normal matrices, as the uniforms of a single draw hold them.
constexpr int kInstanceFloats = 16 + 16 + 9;

// Needs the instanced vertex array and instanceVbo bound, since glVertexAttribPointer records the
// buffer bound at that moment. One record is 41 floats, 164 bytes. Column c of a matrix sits at
// its own location: column 2 of iModel is location 10 at byte (16 + 8) * 4 = 96. A divisor of 1
// moves to the next record once per instance instead of once per vertex.
void instanceLayout() {
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(4 + c);
        glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(c * 4 * sizeof(float)));
        glVertexAttribDivisor(4 + c, 1);
        glEnableVertexAttribArray(8 + c);
        glVertexAttribPointer(8 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>((16 + c * 4) * sizeof(float)));
        glVertexAttribDivisor(8 + c, 1);
    }
    // The normal matrix is packed as 9 floats with no padding between columns, so column 1 starts
    // at byte (32 + 3) * 4 = 140. It must match the nine floats that drawInstanced copies.
    for (int c = 0; c < 3; ++c) {
        glEnableVertexAttribArray(12 + c);
        glVertexAttribPointer(12 + c, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>((32 + c * 3) * sizeof(float)));
        glVertexAttribDivisor(12 + c, 1);
    }
}

// Records the attributes in the bound vertex array, reading from whatever buffer is bound to
// GL_ARRAY_BUFFER now, so both must be bound before the call. Locations 0 to 3 are those declared
// in the vertex shader.
void vertexLayout() {
    const GLsizei stride = sizeof(RenderVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(RenderVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(RenderVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(RenderVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(RenderVertex, color)));
}

// Returns 0 on failure, with the driver's log in `error` when the caller passed one, and leaves no
// shader object behind. On success the caller owns the shader and deletes it after linking.
GLuint compile(GLenum type, const std::string& src, std::string* error) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        // One byte less than the buffer is offered, so the zeroed array ends in a terminator even
        // when the log is cut.
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        if (error) *error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// Holds the GL names and the caches around them. They are released in the destructor, so the
// context must still be current when the backend is destroyed.
struct GlBackend::Impl {
    Target target = Target::Window;
    GLuint program = 0;
    // init fills this with one brace list in declaration order, so a new member must be added at
    // the same place in both. A uniform the compiler dropped has location -1, which the glUniform
    // calls ignore.
    struct {
        GLint mvp, model, normalMat, color, tex, texST, lit, hasLight, lightDir, lightColor, ambient, cutoff, premul,
            fogMode, fogColor, fogParams, camPos, instanced, ui;
    } u{};
    struct {
        GLint mode, mask1, mask2, hasMask1, hasMask2, rotate, backSide, colorPercent;
    } mu{};
    GLuint dynVao = 0, dynVbo = 0, dynIbo = 0;
    // The UI's vertices, all quads of the frame's list in list order, kept while the list's version
    // stays (batching only); each place the UI is drawn (a camera pass, the screen) has its own indices.
    GLuint uiVao = 0, uiVbo = 0;
    // 0 means that the buffer's content must not be relied on: nothing uploaded yet, or the last
    // upload was made without batching. Both shortcuts in uploadUiVertices are then passed over.
    std::uint64_t uiVersion = 0;
    std::vector<UiDrawList::Part> uiParts;  // of the list the buffer holds
    std::size_t uiQuadCount = 0;
    // Each drawing place keeps its own index buffer, because the passes and the screen pick
    // different quads, in different orders, out of the one shared vertex buffer. The indices stay
    // valid while both the order and the list's version are the same.
    struct UiIndices {
        GLuint ibo = 0;
        std::vector<std::uint32_t> order;  // quads as last uploaded
        std::uint64_t version = 0;
    };
    std::vector<UiIndices> uiIndices;
    std::vector<RenderVertex> uiVertexScratch;
    std::vector<std::uint32_t> uiIndexScratch;
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    int fbWidth = 0, fbHeight = 0;
    int lastWidth = 0, lastHeight = 0;
    long frames = 0;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    // Takes the place of a missing texture: sampling it gives 1, so the colour alone decides, and
    // the shader needs no branch for untextured materials.
    std::shared_ptr<Texture> white = std::make_shared<Texture>(1, 1, Color::white());
    bool batching = true;
    DrawStats stats;
    GLuint instanceVbo = 0;
    std::vector<float> instanceData;
    std::unordered_map<const RenderTexture*, GpuTarget> targets;
    std::unordered_map<const PassShader*, GpuPass> passes;
    GLuint passVao = 0;
    std::string header;
    std::shared_ptr<const PassShader> blitShader = std::make_shared<PassShader>("blit", kBlitShader);
    // GL state as this frame last set it, so that unchanged state is not set again (batching only).
    // Anything that binds textures or vertex arrays behind it calls forgetBindings().
    struct Bound {
        // Compared by address only, which is why forgetBindings runs at the start of each draw:
        // between frames a material may have been edited or another one made at the same address.
        const Material* material = nullptr;
        bool lit = false, cull = false;
        // ~0u marks a binding as unknown. 0 would not do, since it is a real state (nothing bound)
        // and a request for it would be skipped wrongly.
        GLuint vao = ~0u;
        GLuint tex[3] = {~0u, ~0u, ~0u};
        int unit = -1;
    } bound;

    void forgetBindings() { bound = Bound{}; }

    // texture() binds on whichever unit is active and files the result under bound.unit, so units
    // are switched through here rather than with glActiveTexture during a frame.
    void activeUnit(int unit) {
        if (batching && bound.unit == unit) return;
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        bound.unit = unit;
    }

    // The element buffer binding belongs to the vertex array, so this must come before binding
    // GL_ELEMENT_ARRAY_BUFFER; otherwise the index buffer would be attached to the array bound
    // before.
    void bindVao(GLuint vao) {
        if (batching && bound.vao == vao) return;
        glBindVertexArray(vao);
        bound.vao = vao;
    }

    // glDelete calls for buffers, textures and vertex arrays ignore the name 0, so objects that
    // were never made need no test here. That also covers a backend whose init stopped early.
    ~Impl() {
        for (auto& [k, m] : meshes) release(m);
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.tex);
        glDeleteVertexArrays(1, &dynVao);
        glDeleteBuffers(1, &dynVbo);
        glDeleteBuffers(1, &dynIbo);
        glDeleteBuffers(1, &instanceVbo);
        glDeleteVertexArrays(1, &uiVao);
        glDeleteBuffers(1, &uiVbo);
        for (UiIndices& i : uiIndices) glDeleteBuffers(1, &i.ibo);
        releaseFbo();
        if (program) glDeleteProgram(program);
        for (auto& [k, t] : targets) release(t);
        for (auto& [k, p] : passes)
            if (p.program) glDeleteProgram(p.program);
        glDeleteVertexArrays(1, &passVao);
    }

    // The names are set to 0 so that a second release does nothing.
    static void release(GpuTarget& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.tex) glDeleteTextures(1, &t.tex);
        t.fbo = t.tex = 0;
    }

    // Leaves the old names in `m`, so a caller must overwrite or drop the entry afterwards: mesh()
    // assigns a fresh GpuMesh and sweepExpired erases it.
    static void release(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteVertexArrays(1, &m.instancedVao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }

    void releaseFbo() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colorRb) glDeleteRenderbuffers(1, &colorRb);
        if (depthRb) glDeleteRenderbuffers(1, &depthRb);
        fbo = colorRb = depthRb = 0;
    }

    // Builds the main program and the vertex arrays for dynamic and UI geometry. On failure it
    // returns false with a reason in `error`; whatever was stored in the members by then is freed
    // by the destructor.
    bool init(std::string* error) {
        // GLSL needs #version as its first line, so this header goes in front of each shader. ES
        // has no default float precision in fragment shaders, hence the precision lines.
        header = epoxy_is_desktop_gl() ? "#version 330 core\n"
                                       : "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
        // epoxy_gl_version gives ten times the major version plus the minor, so 3.3 is 33. ES is
        // asked for 30 and desktop GL for 33.
        if (!epoxy_is_desktop_gl() ? epoxy_gl_version() < 30 : epoxy_gl_version() < 33) {
            if (error) *error = "OpenGL 3.3 or OpenGL ES 3 is needed, the context has " + std::to_string(epoxy_gl_version());
            return false;
        }
        GLuint vs = compile(GL_VERTEX_SHADER, header + kVertexShader, error);
        if (!vs) return false;
        GLuint fs = compile(GL_FRAGMENT_SHADER, header + kFragmentShader, error);
        if (!fs) {
            glDeleteShader(vs);
            return false;
        }
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        // A shader that is still attached is only marked for deletion and goes away with the
        // program, so both can be given up here whether or not the link worked.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
            if (error) *error = std::string("shader link failed: ") + log;
            return false;
        }
        auto loc = [&](const char* n) { return glGetUniformLocation(program, n); };
        // The order follows the members of `u`, then those of `mu`. All are integers, so two
        // swapped entries would compile and send values to the wrong uniforms.
        u = {loc("uMvp"),      loc("uModel"),    loc("uNormalMat"), loc("uColor"),    loc("uTex"),     loc("uTexST"),
             loc("uLit"),      loc("uHasLight"), loc("uLightDir"),  loc("uLightColor"), loc("uAmbient"), loc("uCutoff"),
             loc("uPremul"),   loc("uFogMode"),  loc("uFogColor"),  loc("uFogParams"), loc("uCamPos"),
             loc("uInstanced"), loc("uUi")};
        mu = {loc("uMaskMode"), loc("uMask1"),  loc("uMask2"),    loc("uHasMask1"),
              loc("uHasMask2"), loc("uMaskRotate"), loc("uBackSide"), loc("uColorPercent")};
        glUseProgram(program);
        // Sampler uniforms keep their value with the program, so the mask units are set once: 1
        // and 2, the units setMaskMode fills. uTex is set to unit 0 in draw().
        glUniform1i(mu.mask1, 1);
        glUniform1i(mu.mask2, 2);
        glUseProgram(0);
        glGenVertexArrays(1, &dynVao);
        glGenBuffers(1, &dynVbo);
        glGenBuffers(1, &dynIbo);
        glGenBuffers(1, &instanceVbo);
        // The array is bound first so that it takes in dynIbo as its index buffer. uiVao below
        // gets none, since drawUi attaches the index buffer of the place being drawn each time.
        glBindVertexArray(dynVao);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynIbo);
        vertexLayout();
        glGenVertexArrays(1, &uiVao);
        glGenBuffers(1, &uiVbo);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        vertexLayout();
        glBindVertexArray(0);
        // glGetError hands out one recorded error per call, so it is repeated until none from the
        // setup is left.
        while (glGetError() != GL_NO_ERROR) {
        }
        return true;
    }

    // For a window the default framebuffer is enough. Offscreen, the renderbuffers have a fixed
    // size, so a change of width or height throws them away and makes new ones; with the same size
    // this only binds.
    void ensureTarget(int w, int h) {
        if (target == Target::Window) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return;
        }
        if (!fbo || fbWidth != w || fbHeight != h) {
            releaseFbo();
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &colorRb);
            glGenRenderbuffers(1, &depthRb);
            glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                Log::error("offscreen framebuffer incomplete");
            fbWidth = w;
            fbHeight = h;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    // Makes sure `t`, or the white texture for null, is bound on the active unit with current
    // pixels and sampling, and returns its GL name. The steps depend on each other: the upload and
    // the sampling calls act on the bound texture, so binding comes first.
    GLuint texture(const std::shared_ptr<Texture>& t) {
        // A render texture's pixels live on the GPU in its own storage and must not be uploaded
        // from the CPU side like those of a plain texture.
        if (t && t->isRenderTarget()) return renderTexture(std::static_pointer_cast<RenderTexture>(t));
        const Texture* key = t ? t.get() : white.get();
        const std::shared_ptr<Texture>& src = t ? t : white;
        GpuTexture& g = textures[key];
        // A new entry has an empty owner, which counts as expired, so it takes the same path as
        // one left by a dead texture whose address is in use again. Without this check the new
        // texture could show the old one's pixels when version and size happen to match.
        if (g.owner.expired() || g.owner.lock().get() != key) {
            if (g.tex) glDeleteTextures(1, &g.tex);
            g = GpuTexture{};
            g.owner = src;
        }
        // A new texture object may reuse the name of one deleted this frame: always bind it.
        bool fresh = !g.tex;
        if (fresh) {
            glGenTextures(1, &g.tex);
            // GL may hand out a name that was just deleted, and the cache could still list it as
            // bound on some unit; that note would then be about the old object, so it is wiped.
            for (GLuint& t : bound.tex)
                if (t == g.tex) t = ~0u;
        }
        // bound.unit is -1 until activeUnit has run; the clamp counts that as unit 0, so the index
        // stays inside the three cached slots.
        const int unit = std::clamp(bound.unit, 0, 2);
        if (!batching || fresh || bound.tex[unit] != g.tex) {
            glBindTexture(GL_TEXTURE_2D, g.tex);
            bound.tex[unit] = g.tex;
            ++stats.textureBinds;
        }
        // The size is compared as well as the version, so a change of either replaces the whole
        // image. An alignment of 1 tells GL that rows follow each other without padding.
        if (g.version != src->version() || g.width != src->width() || g.height != src->height()) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, src->width(), src->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         src->data().data());
            g.version = src->version();
            g.width = src->width();
            g.height = src->height();
        }
        // With batching off the sampling is set on each use, just as bindings are then repeated
        // instead of being taken from the cache.
        applySampling(g, *src, !batching);
        return g.tex;
    }

    // Returns the GPU copy of a mesh, uploading it when there is none or when the version, the
    // vertex count or the total index count differs from the last upload. A new upload refills the
    // same buffers, so an instanced vertex array made earlier still points at the right ones.
    GpuMesh& mesh(const std::shared_ptr<Mesh>& m) {
        GpuMesh& g = meshes[m.get()];
        if (g.owner.expired() || g.owner.lock().get() != m.get()) {
            // For an entry the map has just made, all names are 0 and this does nothing.
            release(g);
            g = GpuMesh{};
            g.owner = m;
        }
        std::size_t indexCount = 0;
        for (auto& s : m->subMeshes) indexCount += s.size();
        if (g.vao && g.version == m->version() && g.vertexCount == m->vertices.size() && g.sourceIndexCount == indexCount)
            return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        const std::size_t n = m->vertices.size();
        std::vector<RenderVertex> verts(n);
        for (std::size_t i = 0; i < n; ++i) {
            verts[i].position = m->vertices[i];
            // Normals, uvs and colours may be shorter than the positions; vertices past their end
            // keep the defaults of RenderVertex.
            if (i < m->normals.size()) verts[i].normal = m->normals[i];
            if (i < m->uv.size()) verts[i].uv = m->uv[i];
            if (i < m->colors.size()) verts[i].color = m->colors[i];
        }
        // Triangles that point past the vertices are left out rather than handed to the driver.
        std::vector<std::uint32_t> idx;
        idx.reserve(indexCount);
        g.ranges.clear();
        for (auto& s : m->subMeshes) {
            auto first = static_cast<std::uint32_t>(idx.size());
            // The bound leaves out an incomplete last triangle: with 7 indices, t takes 0 and 3,
            // and the seventh index is dropped.
            for (std::size_t t = 0; t + 2 < s.size(); t += 3)
                if (s[t] < n && s[t + 1] < n && s[t + 2] < n) idx.insert(idx.end(), {s[t], s[t + 1], s[t + 2]});
            // A range is stored even for a sub-mesh that ended up empty, so that positions in
            // `ranges` match the sub-mesh numbers. drawPass skips a count of 0.
            g.ranges.emplace_back(first, static_cast<std::uint32_t>(idx.size()) - first);
        }
        // The vertex array is bound before the index buffer so that g.ibo is recorded in it, and
        // is unbound afterwards so that later buffer calls cannot change it.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(RenderVertex)), verts.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
        vertexLayout();
        glBindVertexArray(0);
        // This bound arrays directly instead of through bindVao, so the cache is told that array 0
        // is bound now. Without it the next bindVao could skip a bind that is needed.
        bound.vao = 0;
        g.version = m->version();
        g.vertexCount = n;
        g.sourceIndexCount = indexCount;
        return g;
    }

    // Drops the entries whose owner is gone, each freed by `drop` first.
    template <class Map, class Drop>
    static void sweepExpired(Map& map, Drop drop) {
        // erase returns the next entry, so the iterator moves on by itself in that branch; an
        // increment there as well would skip an entry.
        for (auto it = map.begin(); it != map.end();)
            if (it->second.owner.expired()) {
                drop(it->second);
                it = map.erase(it);
            } else {
                ++it;
            }
    }

    void sweep() {
        sweepExpired(meshes, [&](auto& g) { release(g); });
        sweepExpired(textures, [](auto& g) { glDeleteTextures(1, &g.tex); });
        sweepTargets();
    }

    // Apart from the regular sweep, this also runs whenever a new target or pass is made, so a
    // program that runs passes without ever drawing a frame still frees what it no longer uses.
    void sweepTargets() {
        sweepExpired(targets, [&](auto& g) { release(g); });
        sweepExpired(passes, [](auto& g) {
            if (g.program) glDeleteProgram(g.program);
        });
    }

    // The storage of a render texture, made (and cleared to zero) on first use. Binds its texture on
    // the active unit; callers outside draw() forget the bindings afterwards.
    GpuTarget& storage(const std::shared_ptr<RenderTexture>& rt) {
        // Found storage is reused only for the same living owner at the same size. A resized
        // render texture gets new storage cleared to zero, so its former contents are lost.
        auto it = targets.find(rt.get());
        if (it != targets.end() && !it->second.owner.expired() && it->second.owner.lock() == rt &&
            it->second.width == rt->width() && it->second.height == rt->height()) {
            glBindTexture(GL_TEXTURE_2D, it->second.tex);
            return it->second;
        }
        if (it != targets.end()) {
            release(it->second);
            targets.erase(it);
        }
        // Sweeping comes before the insertion: a new entry has an empty owner until it is
        // assigned, and the sweep would take it for an expired one.
        sweepTargets();
        GpuTarget& g = targets[rt.get()];
        g.owner = rt;
        g.width = rt->width();
        g.height = rt->height();
        const GlFormat f = glFormat(rt->format());
        glGenTextures(1, &g.tex);
        glBindTexture(GL_TEXTURE_2D, g.tex);
        // Passing null allocates the texels without defining them, which is why they are cleared
        // below once the framebuffer is known to work.
        glTexImage2D(GL_TEXTURE_2D, 0, f.internal, rt->width(), rt->height(), 0, f.format, f.type, nullptr);
        // Not mipmapped: without a plain filter the texture would be incomplete and read as 0.
        setSampling(g, GL_NEAREST, GL_CLAMP_TO_EDGE);
        // This may run in the middle of a frame (a material showing a texture never drawn into): the
        // frame's framebuffers and scissor test are put back afterwards.
        GLint drawFb = 0, readFb = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFb);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFb);
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGenFramebuffers(1, &g.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
        // Whether a format can be drawn into depends on the driver, float formats above all. The
        // result is kept, so that later clears, copies, reads and passes can refuse quickly
        // instead of causing GL errors.
        g.complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (g.complete) {
            const GLfloat zero[4] = {0, 0, 0, 0};
            // The scissor test also limits glClearBufferfv; left on, it would clear just a part of
            // the texture.
            glDisable(GL_SCISSOR_TEST);
            glClearBufferfv(GL_COLOR, 0, zero);
        } else {
            Log::warning(std::string("render texture ") + formatName(rt->format()) + " cannot be drawn into here");
        }
        // Draw and read bindings are put back separately because they may differ, while the bind
        // to GL_FRAMEBUFFER above replaced both.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFb));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFb));
        if (scissor) glEnable(GL_SCISSOR_TEST);
        return g;
    }

    // A render texture shown by a material: its own texture, filtered as the texture asks.
    GLuint renderTexture(const std::shared_ptr<RenderTexture>& rt) {
        // storage() binds without asking the cache, so the binding is noted here for the unit in
        // use. An unset unit (-1) counts as 0, as in texture().
        const int unit = std::clamp(bound.unit, 0, 2);
        GpuTarget& g = storage(rt);
        bound.tex[unit] = g.tex;
        ++stats.textureBinds;
        applySampling(g, *rt, false);
        return g.tex;
    }

    // After work outside draw(): nothing of it is left bound, and the binding cache knows so.
    void endOutsideWork() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindVertexArray(0);
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        // Such work leaves names in the cache that no longer tell what is bound, so the whole
        // cache is set back to unknown.
        forgetBindings();
    }

    // Finds or builds the program for a pass shader. The result may have program 0 with the reason
    // in `error`, so callers check it before use.
    GpuPass& pass(const std::shared_ptr<const PassShader>& s) {
        auto it = passes.find(s.get());
        if (it != passes.end() && !it->second.owner.expired() && it->second.owner.lock() == s) return it->second;
        if (it != passes.end()) {
            if (it->second.program) glDeleteProgram(it->second.program);
            passes.erase(it);
        }
        sweepTargets();
        GpuPass& p = passes[s.get()];
        p.owner = s;
        std::string err;
        GLuint vs = compile(GL_VERTEX_SHADER, header + kPassVertexShader, &err);
        // The fragment shader is compiled only when the vertex shader worked, so `err` holds the
        // message of the first step that failed.
        GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, header + s->fragment(), &err) : 0;
        if (vs && fs) {
            p.program = glCreateProgram();
            glAttachShader(p.program, vs);
            glAttachShader(p.program, fs);
            glLinkProgram(p.program);
            GLint ok = 0;
            glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
            if (!ok) {
                char log[2048] = {};
                glGetProgramInfoLog(p.program, sizeof log - 1, nullptr, log);
                err = std::string("shader link failed: ") + log;
                glDeleteProgram(p.program);
                p.program = 0;
            }
        }
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!p.program) p.error = "pass \"" + s->name() + "\": " + (err.empty() ? "cannot be built" : err);
        // A core profile draws nothing without a bound vertex array, even when the shader reads no
        // attributes; this one stays empty.
        if (!passVao) glGenVertexArrays(1, &passVao);
        return p;
    }

    // Runs one fragment shader over the whole of `rt`. It returns false, drawing nothing, when the
    // shader or target is null, the program cannot be built, the target cannot be drawn into, or
    // the target is also an input.
    bool drawPass(const std::shared_ptr<const PassShader>& s, const PassInputs& in,
                  const std::shared_ptr<RenderTexture>& rt) {
        if (!s || !rt) return false;
        // Sampling a texture while drawing into it is undefined in GL, so such a pass is turned
        // down before any state is touched.
        for (const PassInputs::Value& v : in.values())
            if (v.kind == PassInputs::Value::Texture && v.texture == rt) return false;
        GpuPass& p = pass(s);
        if (!p.program) return false;
        // The reference stays good while storage() adds entries for the inputs below, since an
        // unordered_map does not move its elements, and the sweep leaves this one alone because
        // `rt` is held by the caller.
        GpuTarget& t = storage(rt);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (!t.complete) {
            endOutsideWork();
            return false;
        }
        glUseProgram(p.program);
        int unit = 0;
        for (const PassInputs::Value& v : in.values()) {
            auto li = p.locations.find(v.name);
            // The location is looked up once per name and program; -1 is stored as well, so an
            // input the shader does not use costs one map search and is passed over.
            if (li == p.locations.end()) li = p.locations.emplace(v.name, glGetUniformLocation(p.program, v.name.c_str())).first;
            const GLint loc = li->second;
            if (loc < 0) continue;
            switch (v.kind) {
                case PassInputs::Value::Float:
                    if (v.size == 1) glUniform1f(loc, v.f[0]);
                    else if (v.size == 2) glUniform2f(loc, v.f[0], v.f[1]);
                    else if (v.size == 3) glUniform3f(loc, v.f[0], v.f[1], v.f[2]);
                    else glUniform4f(loc, v.f[0], v.f[1], v.f[2], v.f[3]);
                    break;
                case PassInputs::Value::Int: glUniform1i(loc, v.i); break;
                case PassInputs::Value::Texture:
                    // Units are handed out in input order, and only textures that exist and have a
                    // location use one up. From the ninth on they are left out.
                    if (!v.texture || unit >= 8) break;
                    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
                    // Binds the input on the unit just made active. An input that was never drawn
                    // into gets its storage here and reads as zero.
                    storage(v.texture);
                    glUniform1i(loc, unit);
                    ++unit;
                    break;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glViewport(0, 0, rt->width(), rt->height());
        // The shader's output should land in the target unchanged, so blending, tests and culling
        // left over from a frame are switched off. draw() and setMaterial turn on again what they
        // need.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(passVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        endOutsideWork();
        return true;
    }

    // Reads texels [x, x + w) x [y, y + h) as floats, `channels` per texel.
    bool read(const std::shared_ptr<RenderTexture>& rt, int x, int y, int w, int h, std::vector<float>& out) {
        // The caller must pass a rectangle inside the texture. Rows come bottom first, as
        // glReadPixels gives them, and `out` is resized to w * h * channels.
        GpuTarget& t = storage(rt);
        if (!t.complete) {
            endOutsideWork();
            return false;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        const int ch = rt->channels();
        out.resize(n * static_cast<std::size_t>(ch));
        if (rt->format() == RenderTextureFormat::RGBA8) {
            std::vector<std::uint8_t> px(n * 4);
            glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            // Bytes come back as 0 to 1, so 51 reads as 0.2.
            for (std::size_t k = 0; k < px.size(); ++k) out[k] = static_cast<float>(px[k]) / 255.0f;
        } else {
            // Four floats per texel are read whatever the format, and the channels it has are then
            // picked out: with two channels, texel 3 goes from px[12] and px[13] to out[6] and
            // out[7].
            std::vector<float> px(n * 4);
            glReadPixels(x, y, w, h, GL_RGBA, GL_FLOAT, px.data());
            for (std::size_t k = 0; k < n; ++k)
                for (int c = 0; c < ch; ++c) out[k * ch + c] = px[k * 4 + c];
        }
        endOutsideWork();
        return true;
    }

    // Replaces the dynamic buffers with one camera pass's vertices and indices. The firstIndex of
    // that pass's commands counts from the start of this index buffer, so the upload has to come
    // before they are drawn.
    void uploadDynamic(const std::vector<RenderVertex>& v, const std::vector<std::uint32_t>& i) {
        bindVao(dynVao);
        glBindBuffer(GL_ARRAY_BUFFER, dynVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(RenderVertex)), v.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(i.size() * sizeof(std::uint32_t)), i.data(),
                     GL_STREAM_DRAW);
    }

    void setMatrices(const Matrix4x4& viewProj, const Matrix4x4& model) {
        Matrix4x4 mvp = viewProj * model;
        glm::mat3 m3(model);
        // Normals need the inverse transpose to stay at right angles to a surface under uneven
        // scale: a scale of (2, 1, 1) turns into (0.5, 1, 1) for them. A model flattened to zero
        // volume has no inverse, so its plain matrix is used.
        glm::mat3 nm = std::fabs(glm::determinant(m3)) > 1e-12f ? glm::transpose(glm::inverse(m3)) : m3;
        glUniformMatrix4fv(u.mvp, 1, GL_FALSE, &mvp[0][0]);
        glUniformMatrix4fv(u.model, 1, GL_FALSE, &model[0][0]);
        glUniformMatrix3fv(u.normalMat, 1, GL_FALSE, &nm[0][0]);
    }

    // Sets blending, depth writes, culling, uniforms and textures for one material. `lit` and
    // `cull` belong to the cache key because meshes ask for both and loose triangles for neither,
    // with possibly the same material.
    void setMaterial(const Material& m, bool lit, bool cull) {
        // Within a frame a material does not change: the same one again needs nothing set.
        if (batching && bound.material == &m && bound.lit == lit && bound.cull == cull) return;
        bound.material = &m;
        bound.lit = lit;
        bound.cull = cull;
        ++stats.materialChanges;
        if (m.blends()) {
            glEnable(GL_BLEND);
            // The material's factors apply to colour only. Alpha uses fixed ones that add up
            // coverage: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
            glBlendFuncSeparate(blendFactor(m.srcBlend()), blendFactor(m.dstBlend()), GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glDepthMask(m.zWrite() ? GL_TRUE : GL_FALSE);
        if (cull) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
        Color c = m.color();
        glUniform4f(u.color, c.r, c.g, c.b, c.a);
        Vector4 st = m.mainTextureScaleOffset();
        glUniform4f(u.texST, st.x, st.y, st.z, st.w);
        // Light needs the consent of both sides: the material must ask for it and the caller must
        // be drawing a mesh.
        glUniform1i(u.lit, lit && m.lit() ? 1 : 0);
        glUniform1f(u.cutoff, m.alphaCutoff());
        glUniform1i(u.premul, m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON") ? 1 : 0);
        // The main texture belongs on unit 0, and texture() binds on whichever unit is active.
        activeUnit(0);
        setMaskMode(m);
    }

    // The picture-and-mask shaders ("sticker", "grayscale"); every other shader draws its main texture.
    void setMaskMode(const Material& m) {
        // The numbers are those the fragment shader compares uMaskMode with: 1 for masked
        // pictures, 2 for the grey blend.
        int mode = m.shader() == "sticker" ? 1 : m.shader() == "grayscale" ? 2 : 0;
        glUniform1i(mu.mode, mode);
        if (mode != 1) {
            texture(m.mainTexture());
            if (mode == 2) glUniform1f(mu.colorPercent, m.getFloat("_ColorPercent"));
            return;
        }
        texture(m.getTexture("_BackTex"));
        // A missing mask binds the white texture, so the sampler has something valid, and the
        // flags below make the shader ignore it: no first mask hides nothing, no second mask shows
        // the picture everywhere.
        auto mask1 = m.getTexture("_MaskTex1"), mask2 = m.getTexture("_MaskTex2");
        activeUnit(1);
        texture(mask1);
        activeUnit(2);
        texture(mask2);
        // Unit 0 is made active again because later texture() calls, such as those in drawUi,
        // count on it or set it through the cache.
        activeUnit(0);
        glUniform1i(mu.hasMask1, mask1 ? 1 : 0);
        glUniform1i(mu.hasMask2, mask2 ? 1 : 0);
        glUniform1f(mu.rotate, m.getFloat("_MaskTexRotate"));
        glUniform1i(mu.backSide, m.getFloat("_BackSide") > 0.5f ? 1 : 0);
    }

    // The frame's UI vertices into the UI buffer: none when they are there already (the same version),
    // only the changed graphics' quads when the list is laid out as the one there, else all.
    void uploadUiVertices(const UiDrawList& ui) {
        // Version 0 stands for a list that must not be matched, so it is uploaded each time.
        if (batching && ui.version != 0 && ui.version == uiVersion) return;
        // Partial upload needs the new list to have the same quads in the same places: equal quad
        // count, equal part count, and the same first and count for each part. Only then does a
        // part's stamp say whether that stretch of the buffer is out of date.
        const bool samePlaces = batching && uiVersion != 0 && !ui.parts.empty() && ui.quads.size() == uiQuadCount &&
                                ui.parts.size() == uiParts.size() &&
                                std::equal(ui.parts.begin(), ui.parts.end(), uiParts.begin(),
                                           [](const UiDrawList::Part& a, const UiDrawList::Part& b) {
                                               return a.first == b.first && a.count == b.count;
                                           });
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        if (samePlaces) {
            for (std::size_t i = 0; i < ui.parts.size();) {
                if (ui.parts[i].stamp == uiParts[i].stamp) {
                    ++i;
                    continue;
                }
                // A run of changed graphics goes as one upload.
                std::size_t end = i + 1;
                while (end < ui.parts.size() && ui.parts[end].stamp != uiParts[end].stamp) ++end;
                // With parts (0, 3), (3, 2) and (5, 4), given as first and count, and the last two
                // changed, first is 3 and count is 5 + 4 - 3 = 6. The write starts at byte 3 * 4 *
                // 48 = 576.
                const std::size_t first = ui.parts[i].first;
                const std::size_t count = ui.parts[end - 1].first + ui.parts[end - 1].count - first;
                buildUiVertices(ui, first, count);
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first * 4 * sizeof(RenderVertex)),
                                static_cast<GLsizeiptr>(uiVertexScratch.size() * sizeof(RenderVertex)),
                                uiVertexScratch.data());
                stats.uiQuadsUploaded += static_cast<int>(count);
                i = end;
            }
        } else {
            // The full upload also gives the buffer its size, which the partial one above relies
            // on and cannot change.
            buildUiVertices(ui, 0, ui.quads.size());
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertexScratch.size() * sizeof(RenderVertex)),
                         uiVertexScratch.data(), GL_DYNAMIC_DRAW);
            stats.uiQuadsUploaded += static_cast<int>(ui.quads.size());
        }
        // Without batching the vertices lack the plain-colour mark, so 0 is stored and the list is
        // uploaded again once batching is turned on.
        uiVersion = batching ? ui.version : 0;
        uiQuadCount = ui.quads.size();
        // Kept only when they cover the list piece by piece, as the builder gives them.
        uiParts.clear();
        // The parts must start at 0, follow each other without gaps and end at the quad count. If
        // they do not, uiParts stays empty and the next changed list is uploaded whole, since a
        // quad outside the parts could change unnoticed.
        std::size_t next = 0;
        for (const UiDrawList::Part& p : ui.parts) {
            if (p.first != next) break;
            next += p.count;
        }
        if (next == ui.quads.size()) uiParts = ui.parts;
    }

    // Vertices of quads [first, first + count) of the list into the scratch buffer.
    void buildUiVertices(const UiDrawList& ui, std::size_t first, std::size_t count) {
        // Quad i becomes vertices 4i to 4i + 3 of the full buffer, which the indices in drawUi
        // count on. The scratch vector keeps its memory between calls.
        std::vector<RenderVertex>& v = uiVertexScratch;
        v.clear();
        v.reserve(count * 4);
        for (std::size_t i = first; i < first + count; ++i) {
            const UiQuad& q = ui.quads[i];
            // With batching, a plain-colour quad joins its textured neighbours, marked to skip the texture.
            const Vector3 normal(batching && !q.texture ? 1.0f : 0.0f, 0, -1);
            for (int k = 0; k < 4; ++k) v.push_back({q.corners[k], normal, q.uvs[k], q.color});
        }
    }

    // UI quads (`order`: places in the frame's list) with plain alpha blending and no depth writes, batched
    // while texture and clip stay the same. `slot`: where they are drawn, which keeps its indices.
    void drawUi(const UiDrawList& ui, const std::vector<std::uint32_t>& order, std::size_t slot,
                const Matrix4x4& viewProj, bool depthTest) {
        // uploadUiVertices must have run for this list first, since only indices are uploaded
        // here. Depth writes are left off and the scissor test is off again at the end.
        if (order.empty()) return;
        // Slot 0 is the screen and slot n + 1 is camera pass n. The reference is taken after the
        // resize, which may move the elements.
        if (uiIndices.size() <= slot) uiIndices.resize(slot + 1);
        UiIndices& ix = uiIndices[slot];
        if (!ix.ibo) glGenBuffers(1, &ix.ibo);
        bindVao(uiVao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ix.ibo);
        // The order is compared as well as the version, because moving a camera can re-sort the
        // canvases while the list itself stays the same.
        if (!batching || ui.version == 0 || ix.version != ui.version || ix.order != order) {
            std::vector<std::uint32_t>& idx = uiIndexScratch;
            idx.clear();
            idx.reserve(order.size() * 6);
            for (std::uint32_t q : order) {
                // Two triangles share the diagonal from corner 0 to corner 2: quad 2 has base 8
                // and gives 8, 9, 10 and 8, 10, 11.
                const std::uint32_t base = q * 4;
                idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)),
                         idx.data(), GL_STREAM_DRAW);
            ix.order = order;
            ix.version = batching ? ui.version : 0;
        }
        bound.material = nullptr;  // the UI sets material state of its own
        // The corners are already in world or screen coordinates, so the model matrix is the
        // identity.
        Matrix4x4 id(1);
        setMatrices(viewProj, id);
        glUniform4f(u.color, 1, 1, 1, 1);
        glUniform4f(u.texST, 1, 1, 0, 0);
        glUniform1i(u.lit, 0);
        // No alpha is below -1, so faint UI pixels are blended and never cut off.
        glUniform1f(u.cutoff, -1.0f);
        glUniform1i(u.premul, 0);
        // Fog is switched off for the rest of the pass; the next camera pass sets it again through
        // setFog.
        glUniform1i(u.fogMode, 0);
        glUniform1i(mu.mode, 0);
        glUniform1i(u.ui, batching ? 1 : 0);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // Quads may be seen from behind or be mirrored, so both sides are drawn.
        glDisable(GL_CULL_FACE);
        if (depthTest) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        auto quad = [&](std::size_t k) -> const UiQuad& { return ui.quads[order[k]]; };
        std::size_t start = 0;
        while (start < order.size()) {
            std::size_t end = start + 1;
            const UiQuad& first = quad(start);
            // The run's texture: its first textured quad's (plain-colour quads go with any when batching).
            const std::shared_ptr<Texture>* runTexture = &first.texture;
            // Tells whether a quad can go into the current draw, and may settle the run's texture
            // on the way. With batching, the textures none, A, none, B under one clip give a first
            // run of three quads drawn with A, and B starts the next run. Drawing order is kept,
            // as only neighbours are joined.
            auto joins = [&](const UiQuad& q) {
                if (!(q.clip == first.clip)) return false;
                if (q.texture == *runTexture) return true;
                if (!batching) return false;
                if (!q.texture) return true;
                if (*runTexture) return false;
                runTexture = &q.texture;
                return true;
            };
            while (end < order.size() && joins(quad(end))) ++end;
            const math::Rect& clip = first.clip;
            // A clip without width stands for no clipping at all, not for an empty area. The
            // rectangle is in pixels of the whole framebuffer, as glScissor wants, and not
            // relative to a camera's viewport.
            if (clip.width > 0) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(static_cast<GLint>(std::floor(clip.x)), static_cast<GLint>(std::floor(clip.y)),
                          static_cast<GLsizei>(std::ceil(std::max(clip.width, 0.0f))),
                          static_cast<GLsizei>(std::ceil(std::max(clip.height, 0.0f))));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            activeUnit(0);
            // A run of nothing but plain-colour quads passes a null texture here and gets the
            // white one.
            texture(*runTexture);
            bindVao(uiVao);
            // `order` and the index buffer run in parallel, six indices of four bytes to a quad,
            // so a run starting at quad 3 begins at byte 72.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - start) * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(start * 6 * sizeof(std::uint32_t)));
            ++stats.drawCalls;
            ++stats.uiDrawCalls;
            start = end;
        }
        // The next camera pass expects the depth test on and the UI flag off; with the flag left
        // at 1, mesh vertices whose normal points along x would lose their texture.
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        glUniform1i(u.ui, 0);
    }

    void setFog(const RenderFrame& f) {
        int mode = 0;
        // Matches the numbers in the fragment shader: 0 none, 1 linear, 2 exponential, 3
        // exponential squared. It is set for each pass because drawUi leaves it at 0.
        if (f.fog) mode = f.fogMode == FogMode::Linear ? 1 : f.fogMode == FogMode::Exponential ? 2 : 3;
        glUniform1i(u.fogMode, mode);
        glUniform3f(u.fogColor, f.fogColor.r, f.fogColor.g, f.fogColor.b);
        glUniform3f(u.fogParams, f.fogStart, f.fogEnd, f.fogDensity);
    }

    // World-space canvases farthest first along the view, each keeping its own drawing order, so a
    // label is covered only by what stands in front of it. A canvas's quads are neighbours in the list
    // and share its origin: the canvases are sorted, each by one distance.
    struct CanvasRun {
        std::size_t first, count;
        float depth;
    };
    std::vector<CanvasRun> canvasRuns;
    std::vector<std::uint32_t> sortedUi;
    const std::vector<std::uint32_t>& backToFront(const UiDrawList& ui, const std::vector<std::uint32_t>& world,
                                                  const CameraView& v) {
        // An orthographic view has no single eye point, so depth is measured along its forward
        // direction; a perspective view uses the straight distance to the eye.
        auto depth = [&v](const Vector3& origin) {
            return v.orthographic ? glm::dot(origin - v.position, v.forward) : glm::length(origin - v.position);
        };
        canvasRuns.clear();
        // Collects neighbours with the same origin into one run, so the sort moves whole canvases
        // and never mixes their quads.
        for (std::size_t k = 0; k < world.size();) {
            const Vector3& origin = ui.quads[world[k]].canvasOrigin;
            std::size_t end = k + 1;
            while (end < world.size() && ui.quads[world[end]].canvasOrigin == origin) ++end;
            canvasRuns.push_back({k, end - k, depth(origin)});
            k = end;
        }
        // Stable, so canvases at equal depth keep their order in the list. Depths 2, 8 and 5 are
        // drawn as 8, 5, 2.
        std::stable_sort(canvasRuns.begin(), canvasRuns.end(),
                         [](const CanvasRun& a, const CanvasRun& b) { return a.depth > b.depth; });
        sortedUi.clear();
        for (const CanvasRun& r : canvasRuns)
            sortedUi.insert(sortedUi.end(), world.begin() + static_cast<std::ptrdiff_t>(r.first),
                            world.begin() + static_cast<std::ptrdiff_t>(r.first + r.count));
        // The result is a member that is used again, so it holds good until the next call.
        return sortedUi;
    }

    // Draws one camera: clear, commands in the order given, then the world-space UI, which comes
    // last because it tests depth against the geometry without writing any. `passIndex` picks the
    // index buffer the UI keeps for this camera.
    void drawPass(const RenderFrame& f, const CameraPass& p, std::size_t passIndex,
                  const std::vector<std::uint32_t>& worldUi) {
        const math::Rect& r = p.view.pixelRect;
        GLint x = static_cast<GLint>(std::lround(r.x)), y = static_cast<GLint>(std::lround(r.y));
        GLsizei w = static_cast<GLsizei>(std::lround(r.width)), h = static_cast<GLsizei>(std::lround(r.height));
        if (w <= 0 || h <= 0) return;
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        // glClear pays no heed to the viewport; only the scissor keeps a camera from wiping the
        // picture of another beside it.
        glScissor(x, y, w, h);
        // A depth clear has no effect while depth writes are off, and the last material or UI
        // batch may have left them so.
        glDepthMask(GL_TRUE);
        // Skybox is cleared to the background colour just like SolidColor. With Nothing, the
        // colour and depth of earlier passes stay.
        if (p.clearFlags == CameraClearFlags::Skybox || p.clearFlags == CameraClearFlags::SolidColor) {
            glClearColor(p.background.r, p.background.g, p.background.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (p.clearFlags == CameraClearFlags::Depth) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        const Matrix4x4 viewProj = p.view.projection * p.view.view;
        glUniform3f(u.camPos, p.view.position.x, p.view.position.y, p.view.position.z);
        // This goes through the dynamic vertex array before the first command, so loose triangles
        // later need only an offset.
        if (!p.vertices.empty()) uploadDynamic(p.vertices, p.indices);
        setFog(f);
        for (std::size_t i = 0; i < p.commands.size(); ++i) {
            const DrawCommand& c = p.commands[i];
            if (!c.material) continue;
            if (c.mesh) {
                GpuMesh& g = mesh(c.mesh);
                if (c.subMesh < 0 || c.subMesh >= static_cast<int>(g.ranges.size())) continue;
                auto [first, count] = g.ranges[static_cast<std::size_t>(c.subMesh)];
                if (count == 0) continue;
                // Meshes are drawn with lighting and back-face culling; the loose triangles below
                // are drawn with neither.
                setMaterial(*c.material, true, true);
                const std::size_t n = batching ? batchLength(p.commands, i) : 1;
                if (n > 1) {
                    drawInstanced(g, p.commands, i, n, viewProj, first, count);
                    // The loop adds the last step itself: a batch of 4 found at command 2 covers 2
                    // to 5, and the next round starts at 6.
                    i += n - 1;
                    continue;
                }
                setMatrices(viewProj, c.model);
                bindVao(g.vao);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(static_cast<std::size_t>(first) * sizeof(std::uint32_t)));
                ++stats.drawCalls;
            } else {
                if (c.indexCount == 0) continue;
                setMaterial(*c.material, false, false);
                // These vertices are already in world space, so only the camera's matrix applies.
                setMatrices(viewProj, Matrix4x4(1));
                bindVao(dynVao);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(static_cast<std::size_t>(c.firstIndex) * sizeof(std::uint32_t)));
                ++stats.drawCalls;
            }
        }
        drawUi(f.ui, backToFront(f.ui, worldUi, p.view), passIndex + 1, viewProj, true);
        bindVao(0);
    }

    // How many commands from `i` on draw the same mesh, sub-mesh and opaque material: they go as one
    // instanced draw, in the order the sort gave them.
    static std::size_t batchLength(const std::vector<DrawCommand>& cmds, std::size_t i) {
        const DrawCommand& c = cmds[i];
        // A blended material is drawn one command at a time, so the scan is not needed.
        if (c.material->blends()) return 1;
        // Only neighbours count, which keeps the sorted order. The result is at least 1, so the
        // caller always moves forward.
        std::size_t j = i + 1;
        while (j < cmds.size() && cmds[j].mesh == c.mesh && cmds[j].subMesh == c.subMesh &&
               cmds[j].material == c.material)
            ++j;
        return j - i;
    }

    // Draws n copies of one sub-mesh in a single call. setMaterial must have run before; the
    // matrices come from the instance buffer instead of the uniforms.
    void drawInstanced(GpuMesh& g, const std::vector<DrawCommand>& cmds, std::size_t from, std::size_t n,
                       const Matrix4x4& viewProj, std::uint32_t first, std::uint32_t count) {
        // For three instances this is 123 floats, 492 bytes. The offsets 0, 16 and 32 used below
        // have to agree with instanceLayout.
        instanceData.resize(n * kInstanceFloats);
        float* out = instanceData.data();
        for (std::size_t k = 0; k < n; ++k, out += kInstanceFloats) {
            const Matrix4x4& model = cmds[from + k].model;
            Matrix4x4 mvp = viewProj * model;
            glm::mat3 m3(model);
            glm::mat3 nm = std::fabs(glm::determinant(m3)) > 1e-12f ? glm::transpose(glm::inverse(m3)) : m3;
            std::memcpy(out, &mvp[0][0], 16 * sizeof(float));
            std::memcpy(out + 16, &model[0][0], 16 * sizeof(float));
            std::memcpy(out + 32, &nm[0][0], 9 * sizeof(float));
        }
        // Made once per mesh. Two source buffers go into one vertex array, so the order counts:
        // g.vbo is bound for vertexLayout, then instanceVbo for instanceLayout, each picked up by
        // the attribute pointers set while it is bound.
        if (!g.instancedVao) {
            glGenVertexArrays(1, &g.instancedVao);
            glBindVertexArray(g.instancedVao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            vertexLayout();
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            instanceLayout();
            bound.vao = g.instancedVao;
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // instanceVbo is shared by all meshes and refilled before each instanced draw; the arrays
        // refer to its name, so new contents need no new setup.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)),
                     instanceData.data(), GL_STREAM_DRAW);
        bindVao(g.instancedVao);
        glUniform1i(u.instanced, 1);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(static_cast<std::size_t>(first) * sizeof(std::uint32_t)),
                                static_cast<GLsizei>(n));
        // Put back at once, since ordinary draws take their matrices from the uniforms.
        glUniform1i(u.instanced, 0);
        ++stats.drawCalls;
        ++stats.instancedDraws;
        stats.batchedInstances += static_cast<int>(n);
    }

    std::vector<std::uint32_t> worldUi, screenUi;  // places in the frame's UI list, kept between frames
    void draw(const RenderFrame& f) {
        // A size of zero would give no valid target, so at least one pixel is used. The size is
        // kept for capture().
        const int w = std::max(f.width, 1), h = std::max(f.height, 1);
        ensureTarget(w, h);
        lastWidth = w;
        lastHeight = h;
        glViewport(0, 0, w, h);
        glDisable(GL_SCISSOR_TEST);
        // Depth writes must be on or the depth clear below would do nothing; the previous frame
        // ended with UI, which turns them off.
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        // With LEQUAL a surface drawn later at exactly the same depth replaces the earlier one
        // instead of being rejected.
        glDepthFunc(GL_LEQUAL);
        // Front faces are those that appear clockwise in the picture. This decides both what
        // culling removes and which way the fragment shader turns a normal.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glUseProgram(program);
        // Other code may have changed the GL state since the last frame, so nothing the cache says
        // counts any more.
        forgetBindings();
        stats = DrawStats{};
        glUniform1i(u.instanced, 0);
        glUniform1i(u.ui, 0);
        glUniform1i(u.tex, 0);
        glUniform1i(u.hasLight, f.hasLight ? 1 : 0);
        glUniform3f(u.lightDir, f.lightDirection.x, f.lightDirection.y, f.lightDirection.z);
        glUniform3f(u.lightColor, f.lightColor.r, f.lightColor.g, f.lightColor.b);
        glUniform3f(u.ambient, f.ambient.r, f.ambient.g, f.ambient.b);

        // Both lists keep the order of the frame's list. They hold places, not quads, because the
        // vertices of both kinds share one buffer.
        worldUi.clear();
        screenUi.clear();
        for (std::size_t i = 0; i < f.ui.quads.size(); ++i)
            (f.ui.quads[i].worldSpace ? worldUi : screenUi).push_back(static_cast<std::uint32_t>(i));
        // Done once before the passes, since each camera and the screen draw from the same
        // vertices.
        uploadUiVertices(f.ui);
        for (std::size_t i = 0; i < f.passes.size(); ++i) drawPass(f, f.passes[i], i, worldUi);

        glViewport(0, 0, w, h);
        // The projection takes pixels with the origin bottom-left: at a width of 800, x = 400
        // lands in the middle. No depth test, so this UI covers whatever the cameras drew.
        drawUi(f.ui, screenUi, 0, glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h), -1.0f, 1.0f),
               false);
        glUseProgram(0);
        bindVao(0);
        // Freeing expired entries walks all the maps, so it is done once in 120 frames and not
        // each time.
        if (++frames % 120 == 0) sweep();
    }
};

GlBackend::GlBackend() : impl_(std::make_unique<Impl>()) {}
GlBackend::~GlBackend() = default;

// Returns null when the context is too old or a shader does not build, with the reason in `error`
// if one was passed. The target kind is stored before init and fixed from then on.
std::unique_ptr<GlBackend> GlBackend::create(Target target, std::string* error) {
    auto b = std::unique_ptr<GlBackend>(new GlBackend());
    b->impl_->target = target;
    if (!b->impl_->init(error)) return nullptr;
    return b;
}

void GlBackend::draw(const RenderFrame& frame) { impl_->draw(frame); }

bool GlBackend::softwareDevice() const {
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!r) return false;
    std::string name(r);
    // The cast matters: std::tolower is undefined for the negative values a plain char may hold.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

const DrawStats& GlBackend::lastFrameStats() const { return impl_->stats; }

void GlBackend::setBatching(bool on) { impl_->batching = on; }

bool GlBackend::batching() const { return impl_->batching; }

// Reads back the last drawn frame, or returns null before the first one. GL gives the bottom row
// first, and the texture keeps that order.
std::shared_ptr<Texture> GlBackend::capture() {
    const int w = impl_->lastWidth, h = impl_->lastHeight;
    if (w <= 0 || h <= 0) return nullptr;
    auto tex = std::make_shared<Texture>(w, h, Color::black());
    if (impl_->target == Target::Offscreen) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->fbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // After a buffer swap the back buffer's contents are undefined, so a window has to be
        // captured between drawing and swapping.
        glReadBuffer(GL_BACK);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tex->mutableData().data());
    // The picture as shown: opaque.
    auto& d = tex->mutableData();
    // Blending may have left any alpha in the frame; every fourth byte is the alpha, and 255 makes
    // the copy opaque.
    for (std::size_t i = 3; i < d.size(); i += 4) d[i] = 255;
    tex->apply();
    return tex;
}

// Fills the whole texture with one value, making its storage first if needed. Returns false for
// null or for a format that cannot be drawn into here.
bool GlBackend::clearRenderTexture(const std::shared_ptr<RenderTexture>& t, Vector4 value) {
    if (!t) return false;
    GpuTarget& g = impl_->storage(t);
    bool ok = g.complete;
    if (ok) {
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glDisable(GL_SCISSOR_TEST);
        const GLfloat v[4] = {value.x, value.y, value.z, value.w};
        glClearBufferfv(GL_COLOR, 0, v);
    }
    impl_->endOutsideWork();
    return ok;
}

bool GlBackend::writeRenderTexture(const std::shared_ptr<RenderTexture>& t, const std::vector<float>& values) {
    // The values must fill the texture exactly; a shorter vector would make GL read past its end.
    if (!t || values.size() != t->valueCount()) return false;
    impl_->storage(t);  // bound on the active unit
    const GlFormat f = glFormat(t->format());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t->format() == RenderTextureFormat::RGBA8) {
        std::vector<std::uint8_t> px(values.size());
        // A stored value of 0.5 becomes 127.5 and is rounded to 128.
        for (std::size_t k = 0; k < px.size(); ++k)
            px[k] = static_cast<std::uint8_t>(std::lround(storedValue(t->format(), values[k]) * 255.0f));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width(), t->height(), f.format, GL_UNSIGNED_BYTE, px.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width(), t->height(), f.format, GL_FLOAT, values.data());
    }
    impl_->endOutsideWork();
    return true;
}

bool GlBackend::readRenderTexture(const std::shared_ptr<RenderTexture>& t, std::vector<float>& out) {
    return t && impl_->read(t, 0, 0, t->width(), t->height(), out);
}

bool GlBackend::readRenderTexturePixel(const std::shared_ptr<RenderTexture>& t, int x, int y, Vector4& out) {
    // The bounds are checked here because read() takes its rectangle as given.
    if (!t || x < 0 || y < 0 || x >= t->width() || y >= t->height()) return false;
    std::vector<float> v;
    if (!impl_->read(t, x, y, 1, 1, v)) return false;
    // Channels the format lacks stay 0, so a two-channel texel gives (r, g, 0, 0).
    out = Vector4(0);
    for (int c = 0; c < t->channels(); ++c) out[c] = v[static_cast<std::size_t>(c)];
    return true;
}

// Copies texels one to one on the GPU, so size and format must be equal. Use blit for differing
// sizes or formats.
bool GlBackend::copyTexture(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) {
    if (!src || !dst || src == dst || src->width() != dst->width() || src->height() != dst->height() ||
        src->format() != dst->format())
        return false;
    GpuTarget& s = impl_->storage(src);
    // Making the second storage leaves `s` usable: the map does not move its elements, and `src`
    // is alive and so is not swept.
    GpuTarget& d = impl_->storage(dst);
    const bool ok = s.complete && d.complete;
    if (ok) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, d.fbo);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, src->width(), src->height(), 0, 0, dst->width(), dst->height(), GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    impl_->endOutsideWork();
    return ok;
}

bool GlBackend::blit(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) {
    if (!src || !dst || src == dst) return false;
    PassInputs in;
    // uDstSize lets the shader scale from target pixels to source texels. From width 4 to width 2,
    // the first pixel centre 0.5 maps to 0.5 * 4 / 2 - 0.5 = 0.5, halfway between texels 0 and 1.
    in.set("uSrc", src).set("uDstSize", Vector2(static_cast<float>(dst->width()), static_cast<float>(dst->height())));
    return impl_->drawPass(impl_->blitShader, in, dst);
}

// Builds the program ahead of its first use, so that errors show early. A later drawPass with the
// same shader object finds the result, good or bad, already stored.
bool GlBackend::buildPass(const std::shared_ptr<const PassShader>& s, std::string* error) {
    if (!s) return false;
    GpuPass& p = impl_->pass(s);
    if (!p.program && error) *error = p.error;
    return p.program != 0;
}

bool GlBackend::drawPass(const std::shared_ptr<const PassShader>& s, const PassInputs& in,
                         const std::shared_ptr<RenderTexture>& target) {
    return impl_->drawPass(s, in, target);
}

// Blocks until the GPU has carried out all commands given so far, which makes it costly inside a
// frame.
void GlBackend::finish() { glFinish(); }

}  // namespace engine
