/*
 * Turns styled text into a mesh of textured quads and hands it to the object's filter and
 * renderer. The setters only change fields; lateUpdate compares these with the snapshot of the
 * last build, so several edits in one frame cost one rebuild. A rebuild styles the characters,
 * measures the lines, then lays out the quads in a second pass, because alignment and vertical
 * centring need the finished widths and heights.
 */
#include "platform/packages/RichTextMesh.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

namespace engine {

namespace {

// Pixels per em the glyphs are rasterised at for a world size (a crisp, bounded atlas).
int pixelSizeFor(float size) { return std::clamp(static_cast<int>(std::lround(size * 2)), 8, 128); }

}  // namespace

void RichTextMesh::setText(const std::string& s) { text = s; }

void RichTextMesh::append(const std::string& s) { text += s; }

void RichTextMesh::continueText(const std::string& s) {
    if (!text.empty()) text += '\n';
    text += s;
}

std::string RichTextMesh::plainText() const {
    std::string out;
    for (auto& c : Text::styleText(text, color, fontSize, FontStyle::Normal, richText)) appendUtf8(out, c.ch);
    return out;
}

// The index counts styled characters, line breaks included. Each call styles the whole text again,
// so calling this for every character of a long text is costly.
Color RichTextMesh::characterColor(int i) const {
    auto chars = Text::styleText(text, color, fontSize, FontStyle::Normal, richText);
    return i < 0 || i >= static_cast<int>(chars.size()) ? color : chars[i].color;
}

// The values fill Built by position, so they must stay in its member order. A new setting has to
// be added here, in Built and in unchanged(), or editing it will not trigger a rebuild.
RichTextMesh::Built RichTextMesh::settings() const {
    return {text, fontSize, characterSize, lineSpacing, color, alignment, richText, font.get()};
}

bool RichTextMesh::unchanged() const {
    const Built& b = built_;
    return text == b.text && fontSize == b.fontSize && characterSize == b.characterSize &&
           lineSpacing == b.lineSpacing && color == b.color && alignment == b.alignment && richText == b.richText &&
           font.get() == b.font;
}

void RichTextMesh::rebuild() {
    built_ = settings();
    everBuilt_ = true;
    Font& f = font ? *font : *Font::defaultFont();
    // The base size is a divisor below, so a zero, negative or non-finite font size falls back to
    // 36.
    float base = fontSize > 0 && std::isfinite(fontSize) ? fontSize : 36;
    float em = std::isfinite(characterSize) ? characterSize : 0.5f;
    auto chars = Text::styleText(text, color, base, FontStyle::Normal, richText);
    // Lines, their widths in world units.
    struct Line {
        std::size_t begin, end;
        float width = 0, height = 0;
    };
    std::vector<Line> lines{{0, 0}};
    // World units per raster pixel. Dividing by px cancels the raster size, so its clamp affects
    // sharpness only: with base 36 and em 0.5, a size 72 character is rasterised at 128 px with a
    // unit of 1/128, making its em 1 world unit high.
    auto unitOf = [&](float size, int px) { return em * (size / base) / static_cast<float>(px); };
    // Runs one step past the last character so that the last line is closed too. For "a\nb" the
    // lines are [0, 1) and [2, 3); empty text still gives one empty line.
    for (std::size_t i = 0; i <= chars.size(); ++i) {
        Line& l = lines.back();
        if (i == chars.size() || chars[i].ch == '\n') {
            l.end = i;
            float h = 0;
            for (std::size_t k = l.begin; k < l.end; ++k) {
                int px = pixelSizeFor(chars[k].size);
                h = std::max(h, f.lineHeight(static_cast<float>(px)) * unitOf(chars[k].size, px));
            }
            int bpx = pixelSizeFor(base);
            // The tallest character sets the line height; an empty line has none and takes the
            // height of the base size, so blank lines keep their space.
            l.height = (h > 0 ? h : f.lineHeight(static_cast<float>(bpx)) * unitOf(base, bpx)) * lineSpacing;
            // The push may move the vector's storage and leave l dangling, so l must not be used
            // after it.
            if (i < chars.size()) lines.push_back({i + 1, i + 1});
            continue;
        }
        int px = pixelSizeFor(chars[i].size);
        l.width += f.advance(chars[i].ch, static_cast<float>(px), chars[i].style) * unitOf(chars[i].size, px);
    }
    float total = 0;
    for (auto& l : lines) total += l.height;
    auto m = std::make_shared<Mesh>();
    m->name = "text";
    std::vector<const Texture*> pages;
    std::vector<std::vector<std::uint32_t>> tris;
    std::vector<std::shared_ptr<Texture>> pageTextures;
    quads_ = 0;
    // The block is centred vertically on the object's origin. Two lines of height 1 start at top =
    // 1, and with baselines 80% down each line they sit at y = 0.2 and -0.8.
    float top = total / 2;
    for (const Line& l : lines) {
        float x = alignment == Alignment::Left ? 0 : alignment == Alignment::Center ? -l.width / 2 : -l.width;
        float baseline = top - l.height * 0.8f;
        for (std::size_t k = l.begin; k < l.end; ++k) {
            const auto& c = chars[k];
            int px = pixelSizeFor(c.size);
            float u = unitOf(c.size, px);
            const Font::Glyph& g = f.glyph(c.ch, px, c.style);
            // Glyphs without pixels, such as a space, get no quad but still advance x below.
            if (g.page && g.box.width > 0 && g.box.height > 0) {
                auto it = std::find(pages.begin(), pages.end(), g.page.get());
                // A page's slot is its index in pages, tris and later mats alike, which is what
                // pairs each sub-mesh with the material of its page.
                std::size_t slot = static_cast<std::size_t>(it - pages.begin());
                if (it == pages.end()) {
                    pages.push_back(g.page.get());
                    pageTextures.push_back(g.page);
                    tris.emplace_back();
                }
                auto first = static_cast<std::uint32_t>(m->vertices.size());
                float x0 = x + g.box.x * u, x1 = x + g.box.xMax() * u;
                float y0 = baseline + g.box.y * u, y1 = baseline + g.box.yMax() * u;
                // Corners go bottom left, top left, top right, bottom right. The uv order below
                // must match, and the triangles wind clockwise as seen from -z.
                m->vertices.insert(m->vertices.end(), {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
                m->uv.insert(m->uv.end(), {{g.uv.xMin(), g.uv.yMin()}, {g.uv.xMin(), g.uv.yMax()},
                                           {g.uv.xMax(), g.uv.yMax()}, {g.uv.xMax(), g.uv.yMin()}});
                m->colors.insert(m->colors.end(), 4, c.color);
                m->normals.insert(m->normals.end(), 4, Vector3(0, 0, -1));
                tris[slot].insert(tris[slot].end(), {first, first + 1, first + 2, first, first + 2, first + 3});
                ++quads_;
            }
            x += f.advance(c.ch, static_cast<float>(px), c.style) * u;
        }
        top -= l.height;
    }
    m->setSubMeshCount(std::max<int>(1, static_cast<int>(tris.size())));
    for (std::size_t s = 0; s < tris.size(); ++s) m->setTriangles(std::move(tris[s]), static_cast<int>(s));
    m->recalculateBounds();
    mesh_ = m;
    std::vector<std::shared_ptr<Material>> mats;
    for (std::size_t s = 0; s < pages.size(); ++s) {
        // Materials are kept per page across rebuilds, so editing the text does not create new
        // ones for pages already seen.
        auto it = std::find_if(pageMaterials_.begin(), pageMaterials_.end(), [&](auto& e) { return e.first == pages[s]; });
        if (it == pageMaterials_.end()) {
            auto mat = std::make_shared<Material>("particles/text");
            mat->name = "text page";
            mat->setMainTexture(pageTextures[s]);
            pageMaterials_.emplace_back(pages[s], mat);
            it = pageMaterials_.end() - 1;
        }
        mats.push_back(it->second);
    }
    gameObject().getOrAddComponent<MeshFilter>()->setMesh(mesh_);
    gameObject().getOrAddComponent<MeshRenderer>()->setSharedMaterials(std::move(mats));
}

void RichTextMesh::awake() { rebuild(); }

void RichTextMesh::lateUpdate() {
    if (!everBuilt_ || !unchanged()) rebuild();
}

void registerRichTextMeshTypes() {
    registerType<RichTextMesh>("RichTextMesh")
        .field("text", &RichTextMesh::text)
        .field("font", &RichTextMesh::font)
        .field("fontSize", &RichTextMesh::fontSize)
        .field("characterSize", &RichTextMesh::characterSize)
        .field("color", &RichTextMesh::color)
        .enumField("alignment", &RichTextMesh::alignment, {"Left", "Center", "Right"})
        .field("lineSpacing", &RichTextMesh::lineSpacing)
        .field("richText", &RichTextMesh::richText)
        .method("setText", &RichTextMesh::setText);
}

}  // namespace engine
