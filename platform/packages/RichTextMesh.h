#pragma once
// Text drawn in the 3D world as a mesh of glyph quads (facing -z, like a label seen by a camera looking
// along +z), with the colour, bold, italic and size tags the UI text reads. The mesh is rebuilt before
// drawing whenever the text or a setting changed; it goes to the MeshFilter and MeshRenderer of its
// object (added when missing), one sub-mesh and material per glyph atlas page.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

class Font;
class Material;
class Mesh;
class Texture;

class RichTextMesh : public Behaviour {
public:
    enum class Alignment { Left, Center, Right };

    std::string text;
    std::shared_ptr<Font> font;  // none: the default font
    float fontSize = 36;         // the size <size=N> tags are measured against
    float characterSize = 0.5f;  // world height of an em at fontSize
    Color color = Color::white();
    Alignment alignment = Alignment::Center;
    float lineSpacing = 1;
    bool richText = true;

    void setText(const std::string& s);
    // Adds to the end of the text (tags left open before it still apply).
    void append(const std::string& s);
    // Carries the text on in a new line.
    void continueText(const std::string& s);
    // The text without its tags.
    std::string plainText() const;
    // Builds the mesh now (otherwise done before drawing when something changed).
    void rebuild();
    // Characters drawn as quads in the last build.
    int quadCount() const { return quads_; }
    // Colour of the i-th character of the plain text (tags applied, times `color`); `color` when out of range.
    Color characterColor(int i) const;
    std::shared_ptr<Mesh> mesh() const { return mesh_; }

    void awake() override;
    void lateUpdate() override;

private:
    struct Built {
        std::string text;
        float fontSize = 0, characterSize = 0, lineSpacing = 0;
        Color color;
        Alignment alignment = Alignment::Left;
        bool richText = false;
        const Font* font = nullptr;
        bool operator==(const Built&) const = default;
    };
    Built settings() const;
    // Whether the settings are those built_ holds (compared in place: the text is not copied).
    bool unchanged() const;
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::pair<const Texture*, std::shared_ptr<Material>>> pageMaterials_;
    Built built_;
    bool everBuilt_ = false;
    int quads_ = 0;
};

// The registration block of RichTextMesh; listed in registerPlatformTypes.
void registerRichTextMeshTypes();

}  // namespace engine
