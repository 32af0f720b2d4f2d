#include <gtest/gtest.h>

#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

Camera* makeCamera(engine::testing::Harness& h, const Vector3& pos, const Vector3& euler, const char* tag = "MainCamera") {
    GameObject* g = h.scene().createObject("cam");
    g->setTag(tag);
    g->transform().setPosition(pos);
    g->transform().setEulerAngles(euler);
    return g->addComponent<Camera>();
}

}  // namespace

// 200 x 100 pixels, vertical field of view 90 degrees: at distance d the view is 2d high and 4d wide.
TEST(CameraProjection, WorldToScreenAgainstHandComputedPoints) {
    engine::testing::Harness h(200, 100);
    Camera* cam = makeCamera(h, {0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 90;
    struct Case {
        Vector3 world, screen;
    } cases[] = {
        {{0, 0, 10}, {100, 50, 10}},    // straight ahead: the centre
        {{10, 0, 10}, {150, 50, 10}},   // half way to the right edge
        {{-20, 0, 20}, {50, 50, 20}},   // the same angle on the left, further away
        {{0, 5, 10}, {100, 75, 10}},    // up is up: origin bottom-left
        {{20, 10, 10}, {200, 100, 10}}, // the top-right corner
        {{0, 0, -5}, {100, 50, -5}},    // behind: negative distance
    };
    for (auto& c : cases) expectNear(cam->worldToScreenPoint(c.world), c.screen);

    // Turned 90 degrees about y it looks along +x, and its right is -z.
    cam->transform().setEulerAngles({0, 90, 0});
    expectNear(cam->worldToScreenPoint({10, 0, 0}), {100, 50, 10});
    expectNear(cam->worldToScreenPoint({10, 0, -10}), {150, 50, 10});
    // Pitched 90 degrees down it looks along -y with +z at the top of the screen.
    cam->transform().setEulerAngles({90, 0, 0});
    expectNear(cam->worldToScreenPoint({0, -10, 5}), {100, 75, 10});
}

TEST(CameraProjection, ScreenToWorldAndRaysRoundTrip) {
    engine::testing::Harness h(540, 960);
    Camera* cam = makeCamera(h, {1, 3, -8}, {15, -20, 0});
    cam->fieldOfView = 60;
    const Vector3 screens[] = {{270, 480, 5}, {0, 0, 1}, {540, 960, 30}, {100, 800, 0.5f}, {400, 20, 200}};
    for (const Vector3& s : screens) {
        Vector3 w = cam->screenToWorldPoint(s);
        expectNear(cam->worldToScreenPoint(w), s, 2e-2f);
        // The ray through the pixel passes through that world point.
        math::Ray r = cam->screenPointToRay({s.x, s.y});
        EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-5f);
        Vector3 toPoint = w - r.origin;
        float along = glm::dot(toPoint, r.direction);
        EXPECT_LT(glm::length(toPoint - r.direction * along), 1e-3f * std::max(1.0f, s.z));
    }
    // The centre ray starts on the near plane and runs along the camera's forward.
    math::Ray c = cam->screenPointToRay({270, 480});
    expectNear(c.direction, cam->transform().forward(), 1e-4f);
    expectNear(c.origin, cam->transform().position() + cam->transform().forward() * cam->nearClipPlane, 1e-4f);
    // Viewport and screen agree.
    expectNear(cam->viewportToScreenPoint({0.25f, 0.5f, 3}), {135, 480, 3});
    expectNear(cam->screenToViewportPoint({135, 480, 3}), {0.25f, 0.5f, 3});
}

TEST(CameraProjection, OrthographicAndViewportRect) {
    engine::testing::Harness h(200, 100);
    Camera* cam = makeCamera(h, {0, 0, -10}, {0, 0, 0});
    cam->orthographic = true;
    cam->orthographicSize = 5;  // 10 high, 20 wide
    expectNear(cam->worldToScreenPoint({5, 2.5f, 3}), {150, 75, 13});
    math::Ray r = cam->screenPointToRay({150, 75});
    expectNear(r.direction, {0, 0, 1}, 1e-5f);
    expectNear(r.origin, {5, 2.5f, -10 + cam->nearClipPlane}, 1e-4f);

    // A camera on the right half of the screen maps into that half.
    cam->orthographic = false;
    cam->fieldOfView = 90;
    cam->rect = {0.5f, 0, 0.5f, 1};
    EXPECT_EQ(cam->pixelRect(), (math::Rect{100, 0, 100, 100}));
    EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
    expectNear(cam->worldToScreenPoint({0, 0, 0}), {150, 50, 10});
    expectNear(cam->worldToScreenPoint({10, 0, 0}), {200, 50, 10});
}

// The matrices handed to the GL backend agree with the projection the games use.
TEST(CameraProjection, MatricesMatchWorldToViewport) {
    engine::testing::Harness h(300, 500);
    Camera* cam = makeCamera(h, {2, 1, -4}, {10, 25, 5});
    const Vector3 pts[] = {{0, 0, 0}, {3, 2, 5}, {-1, 4, 2}};
    for (const Vector3& p : pts) {
        Vector4 clip = cam->projectionMatrix() * cam->viewMatrix() * Vector4(p, 1);
        Vector3 ndc = Vector3(clip) / clip.w;
        Vector3 vp = cam->worldToViewportPoint(p);
        EXPECT_NEAR((ndc.x + 1) / 2, vp.x, 1e-4f);
        EXPECT_NEAR((ndc.y + 1) / 2, vp.y, 1e-4f);
        EXPECT_NEAR(clip.w, vp.z, 1e-4f);
        EXPECT_GT(ndc.z, -1.0f);
        EXPECT_LT(ndc.z, 1.0f);
    }
}

// A point on the eye plane has no perspective projection; it must not turn into inf or NaN.
TEST(CameraProjection, EyePlanePointStaysFinite) {
    engine::testing::Harness h(200, 100);
    Camera* cam = makeCamera(h, {0, 0, 0}, {0, 0, 0});
    Vector3 s = cam->worldToScreenPoint({1, 1, 0});
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
    cam->fieldOfView = 0;  // clamped, not a division by zero
    cam->nearClipPlane = 0;
    EXPECT_TRUE(std::isfinite(cam->worldToScreenPoint({1, 1, 5}).x));
    EXPECT_TRUE(std::isfinite(cam->screenPointToRay({10, 10}).direction.x));
}

TEST(CameraMain, TaggedEnabledCameraWinsElseTheFirstEnabled) {
    engine::testing::Harness h;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = makeCamera(h, {0, 0, 0}, {0, 0, 0}, "Untagged");
    EXPECT_EQ(Camera::main(), a);
    Camera* b = makeCamera(h, {0, 0, 0}, {0, 0, 0}, "MainCamera");
    EXPECT_EQ(Camera::main(), b);
    b->setEnabled(false);
    EXPECT_EQ(Camera::main(), a);
    b->setEnabled(true);
    b->gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), a);
    destroyImmediate(&a->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
}
