/*
 * Gathers the registration calls of the packages behind one function, so a caller needs none of
 * their headers. The field lists stay with the packages, as in registerParticleRopeTypes; a
 * further package joins by adding its header and its call here.
 */
#include "platform/Platform.h"
#include "platform/packages/CharacterGenerator.h"
#include "platform/packages/Fracture.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/packages/Highlighter.h"
#include "platform/packages/MeshMorph.h"
#include "platform/packages/ParticleRope.h"
#include "platform/packages/PrimitiveMeshes.h"
#include "platform/packages/RagdollPuppet.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/packages/Spline.h"

namespace engine {

void registerPackageTypes() {
    registerFullBodyIKTypes();
    registerSplineTypes();
    registerPrimitiveMeshTypes();
    registerMeshMorphTypes();
    registerParticleRopeTypes();
    registerFractureTypes();
    registerRagdollPuppetTypes();
    registerCharacterGeneratorTypes();
    registerRichTextMeshTypes();
    registerHighlighterTypes();
}

}  // namespace engine
