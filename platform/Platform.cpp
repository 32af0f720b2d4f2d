/*
 * Runs the registration functions of the engine layer one after another, each adding its component
 * types to the shared type registry. The calls take no arguments and return nothing, so their
 * whole effect lies in that registry. Animation shows the pattern: its function ties a type name
 * to member pointers for fields and methods. Nothing finds new types by itself: a new component
 * needs its header included here and its own call in the list.
 */
#include "platform/Platform.h"

#include "platform/animation/Animation.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Transform.h"
#include "platform/packages/CharacterGenerator.h"
#include "platform/packages/Fracture.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/packages/Highlighter.h"
#include "platform/packages/MeshMorph.h"
#include "platform/packages/PaperFold.h"
#include "platform/packages/ParticleRope.h"
#include "platform/packages/PrimitiveMeshes.h"
#include "platform/packages/RagdollPuppet.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/packages/Spline.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Mask.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace engine {

// Every component type of the engine layer, a base before the types derived from it.
void registerPlatformTypes() {
    // The order is kept by hand and the compiler can't check it. When adding a call, put it below
    // the call that registers the base class.
    registerTransformTypes();
    registerRigidBodyTypes();
    registerColliderTypes();
    registerMeshColliderTypes();
    registerJointTypes();
    registerCameraTypes();
    registerLightTypes();
    registerRenderSettingsTypes();
    registerMeshFilterTypes();
    registerRendererTypes();
    registerLineRendererTypes();
    registerParticleSystemTypes();
    registerRectTransformTypes();
    registerCanvasTypes();
    registerCanvasScalerTypes();
    registerCanvasGroupTypes();
    registerMaskTypes();
    registerGraphicTypes();
    registerTextTypes();
    registerImageTypes();
    registerSelectableTypes();
    registerInputFieldTypes();
    registerSliderTypes();
    registerScrollRectTypes();
    registerLayoutGroupTypes();
    registerPointerHandlerTypes();
    registerAnimatorTypes();
    registerAnimationTypes();
    registerAudioSourceTypes();
    registerAudioListenerTypes();
    // From here on come the types declared under platform/packages. They follow the core, physics,
    // render, UI, animation and audio types, so a type added here can derive from one of those
    // without reordering the list.
    registerFullBodyIKTypes();
    registerSplineTypes();
    registerPaperFoldTypes();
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
