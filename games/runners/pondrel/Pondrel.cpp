/*
 * Runs one level as a chain of modes: wait for a press, run the path, move to a platform, stream
 * for dollars, then win, or lose on the way when the followers drop below zero. onState hands the
 * current mode to its handler, and the handlers, or callbacks they leave behind, set the next one.
 * Delayed callbacks carry the set-up serial and check the mode, so one left over from an earlier
 * level changes nothing. initLevel must have found the runner before the run can progress.
 */
#include "games/runners/pondrel/Pondrel.h"

#include <algorithm>

#include "framework/helpers/Utils.h"
#include "framework/motion/AnimatorUpdate.h"
#include "framework/motion/PersonController.h"
#include "framework/ui/Tips.h"
#include "games/runners/pondrel/PondrelRules.h"
#include "games/runners/pondrel/Streamer.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace pondrel {

namespace {

constexpr std::array<const char*, 13> kCommenters{"Mila", "Jonas", "Aria", "Tomas", "Lina", "Ravi", "Elsa",
                                                  "Marco", "Yuki", "Ines", "Felix", "Nora", "Samir"};
constexpr std::array<const char*, 13> kRemarks{"Can you PLEASE wave at me?", "Love you!", "I love this!",
                                               "what the hell is this?", "Oh god", "You are fake!!", "SMH",
                                               "That's not you", "Amazing content!", "Hey guys!",
                                               "You look great!", "Amazing!", "Nice girl"};

Text* textAt(Transform* t) { return t ? t->gameObject().getComponent<Text>() : nullptr; }

}  // namespace

// Name and remark are paired by index, so _commenets must not be longer than either table of 13.
Pondrel::Pondrel() {
    for (std::size_t i = 0; i < _commenets.size(); ++i)
        _commenets[i] = std::string("<color=#a0fcff>") + kCommenters[i] + ": </color>" + kRemarks[i];
}

Transform* Pondrel::ui(const char* path) const { return transform().find(path); }

Transform* Pondrel::levelRoot() const { return world ? world->transform().find("level_parent/level") : nullptr; }

void Pondrel::onStart() {
    if (GameObject* item = commentItem.get()) {
        // Taken out of the canvas, so that removeAllComments cannot destroy the template that
        // addComment copies.
        item->transform().setParent(nullptr, false);
        item->setActive(false);
    }
    _commentsParent = ui("livestream/comments/content");
    showLiveStream(false);
}

// Resets the stream first, then replaces the level, then aims the camera and fills the labels,
// since those last steps read the new runner.
void Pondrel::initLevel() {
    _earnDollars = 0;
    CountDownText* countdown = nullptr;
    if (Transform* dot = ui("livestream/dot")) countdown = dot->gameObject().getComponent<CountDownText>();
    if (countdown) {
        countdown->seconds = kStreamSeconds;
        countdown->_waitTime = 1;
    }
    setCameraState(0);
    showLiveStream(false);
    removeAllComments();
    _currentCommentCount = 0;

    readLevel();
    Transform* parent = world ? world->transform().find("level_parent") : nullptr;
    Utils::DestroyAllChildren(parent, true);
    // Cleared before the load, so that a level that fails to load leaves no runner instead of the
    // previous one.
    _streamer.reset();
    GameObject* level = parent ? instantiate(loop::levelResource("pondrel", _level, levelCount), parent) : nullptr;
    if (level) {
        // levelRoot and stateRunning look the level up by this name, whichever resource it came
        // from.
        level->setName("level");
        if (Transform* s = level->transform().find("streamer")) _streamer = s->gameObject().getComponent<Streamer>();
    }
    if (Streamer* s = _streamer.get()) {
        s->init();
        if (PersonController* pc = s->personContrller.get()) {
            pc->pathProjector = cameraTarget ? &cameraTarget->transform() : nullptr;
            // The projector and the percent start where the runner stands, so the camera starts behind it.
            pc->setSpline(pc->spline.get());
        }
    }

    setCameraState(0);
    if (FollowCamera* cam = followCamera.get()) {
        // Comes after the runner and the projector are in place, so the camera jumps to the new
        // start rather than gliding over from the old one.
        cam->init();
        cam->resetCameraPositionByTarget();
    }
    updateUI();
    updateNumber();
    if (Transform* hint = ui("hint")) hint->gameObject().setActive(true);
    if (countdown) {
        Ref<Pondrel> me(this);
        const unsigned serial = setUpSerial();
        // Ends the stream only from Streaming, so a countdown that runs out in another mode or
        // after a new set-up is ignored.
        countdown->setCallback([me, serial] {
            if (me && me->setUpSerial() == serial && me->_mode == Streaming) me->_mode = StreamOver;
        });
    }
}

// False means the mode has no handler here, as with Idle and LostShown. ToPlatform has nothing to
// do but wait, as the arrive callback in stateRunning moves it on.
bool Pondrel::onState(int mode) {
    switch (mode) {
        case Playing: statePlaying(); return true;
        case Running: stateRunning(); return true;
        case ToPlatform: return true;
        case Arrived: stateArrived(); return true;
        case Streaming: streamStep(); return true;
        case StreamOver: _mode = Won; return true;
        case Won: stateWon(); return true;
        case Lost: stateLost(); return true;
        default: return false;
    }
}

void Pondrel::statePlaying() {
    // A press on the interface does not start the run.
    if (!Input::getMouseButtonDown(0) || Utils::isPointerOverUI()) return;
    _mode = Running;
    if (Transform* hint = ui("hint")) hint->gameObject().setActive(false);
    if (Streamer* s = _streamer.get())
        if (PersonController* pc = s->personContrller.get()) pc->enabledInteraction = true;
}

// Checks for a loss first, then for the end of the path. Passing the end picks the platform from
// the runner's stage, stops steering and movement, and leaves the rest to a timed move.
void Pondrel::stateRunning() {
    Streamer* s = _streamer.get();
    if (!s) return;
    // Below zero loses, also in the frame the path ends: the run then never reaches the platform, so a
    // loss and a win cannot both follow.
    if (s->follower < 0) {
        _mode = Lost;
        return;
    }
    PersonController* pc = s->personContrller.get();
    if (!pc || !(pc->currentSplinePercent > kPathEnd)) return;
    _mode = ToPlatform;
    const int index = rules::platformIndex(s->getStage());
    s->stopSteering();
    pc->stopMove();
    RigidBody* body = pc->_rigidbody.get();
    // Physics would work against the scripted move, so the body is kinematic until arrive gives it
    // back.
    if (body) body->isKinematic = true;
    Transform* platform =
        world ? world->transform().find("level_parent/level/road/level_end/platform_" + std::to_string(index)) : nullptr;
    Ref<Pondrel> me(this);
    Ref<RigidBody> bodyRef(body);
    const unsigned serial = setUpSerial();
    // Shared by the finished move and the case without a platform. The mode check makes a second
    // call harmless.
    auto arrive = [me, bodyRef, serial] {
        if (!me || me->setUpSerial() != serial || me->_mode != ToPlatform) return;
        me->_mode = Arrived;
        if (RigidBody* b = bodyRef.get()) b->isKinematic = false;
    };
    // With no such platform in the level the runner arrives where it stands, instead of staying in
    // ToPlatform.
    if (!platform) return arrive();
    Utils::MoveTo(&s->gameObject(), kPlatformMove, platform->position(), true, [arrive](Actions&) { arrive(); });
}

void Pondrel::stateArrived() {
    // Set first, so the dance and the camera change happen once and the next call goes to
    // streamStep.
    _mode = Streaming;
    Streamer* s = _streamer.get();
    if (AnimatorUpdate* au = s ? s->animatorUpdate.get() : nullptr) {
        au->dance(kDanceState);
        // The delayed call holds a Ref because the level, and the runner with it, may be replaced
        // before the delay ends.
        Ref<AnimatorUpdate> driver(au);
        Utils::runDelay(this, [driver] {
            if (driver)
                if (Animator* a = driver->animator.get()) a->applyRootMotion = true;
        }, kRootMotionDelay);
    }
    showLiveStream(true);
    setCameraState(1);
}

// One step is one comment, one flying bill and one dollar earned. The pause put into _waitTime
// comes from the follower count, with 0 standing in when there is no runner.
void Pondrel::streamStep() {
    // The integer range leaves out its upper bound, so the index stays below size().
    addComment(_commenets[static_cast<std::size_t>(Random::range(0, static_cast<int>(_commenets.size())))]);
    Streamer* s = _streamer.get();
    _waitTime = rules::commentWait(s ? s->follower : 0);
    flyDollar();
    _earnDollars += 1;
    if (Text* t = textAt(ui("livestream/dollar/title"))) t->text = std::to_string(_earnDollars);
}

// The flight uses local positions of gift and dollar for an object under flydollarparent, so the
// three must share one local frame for the ends to match. If one of them is absent the bill is
// skipped, while streamStep still counts the dollar.
void Pondrel::flyDollar() {
    Transform* parent = ui("livestream/flydollarparent");
    Transform* gift = ui("livestream/gift");
    Transform* counter = ui("livestream/dollar");
    if (!parent || !gift || !counter) return;
    GameObject* dollar = instantiate("pondrel/prefabs/dollar", parent);
    if (!dollar) return;
    dollar->transform().setLocalScale(Vector3(0.5f));
    dollar->transform().setLocalPosition(gift->localPosition());
    // Bounds 0 and -300, 0 included and -300 not.
    const float sideways = static_cast<float>(-Random::range(0, 300));
    // The offset lies between -299 and 0, so the bills bow out to one side by differing amounts.
    if (Actions* a = Utils::MoveTo(dollar, kDollarFlight, counter->localPosition(), false))
        a->sinOffset = Vector3(sideways, 0, 0);
    if (Actions* a = Utils::RotateTo(dollar, kDollarFlight, Vector3(0, 0, Random::range(0.0f, 720.0f)), false))
        a->useEulerAngle = true;
    popScale(dollar, kDollarFlight);
    // Delayed by the flight time, so the bill goes as it reaches the counter.
    engine::destroy(dollar, kDollarFlight);
}

void Pondrel::stateWon() {
    showLiveStream(false);
    // The earnings enter the stored coins here and initLevel zeroes them, so a stream cut short by
    // a new set-up pays nothing.
    GlobalData::addValue(loop::kCoinsKey, _earnDollars);
    templateWon(0);
}

// Moves to LostShown at once, so the result is sent a single time. The panel follows after a delay
// that leaves the defeat animation in view, unless another level has been set up by then.
void Pondrel::stateLost() {
    _mode = LostShown;
    sendLevelFinished(false, 0);
    if (Streamer* s = _streamer.get()) {
        s->stopSteering();
        if (PersonController* pc = s->personContrller.get()) pc->stopMove();
        if (AnimatorUpdate* au = s->animatorUpdate.get()) au->defeat();
    }
    Ref<Pondrel> me(this);
    const unsigned serial = setUpSerial();
    Utils::runDelay(this, [me, serial] {
        if (me && me->setUpSerial() == serial && me->_mode == LostShown) me->updateUI();
    }, kFailedPanelDelay);
}

void Pondrel::updateUI() {
    templateUpdateUI(Idle);
    if (Text* t = textAt(ui("top_buttons/coins/title"))) t->text = std::to_string(GlobalData::intByKey(loop::kCoinsKey, 0));
}

void Pondrel::showLiveStream(bool show) {
    if (Transform* t = ui("livestream")) t->gameObject().setActive(show);
    if (Transform* t = ui("top_buttons")) t->gameObject().setActive(!show);
    // The plate reads from behind the runner; the stream's camera looks from the front.
    if (cameraTarget)
        if (Transform* plate = cameraTarget->transform().find("ui")) plate->gameObject().setActive(!show);
}

// State 0 is the view for the run, 1 the one for the stream; another value leaves the camera as it
// is.
void Pondrel::setCameraState(int state) {
    FollowCamera* cam = followCamera.get();
    if (!cam) return;
    if (state == 0) {
        cam->distanceAway = 4.66f;
        cam->distanceUp = 2.49f;
        cam->direction = Vector3(0, 0, -1);
        cam->targetOffset = Vector3(0, 2, 0);
        cam->cameraSmooth = cam->targetSmooth = 100;
    } else if (state == 1) {
        cam->distanceAway = 2.35f;
        cam->distanceUp = 2.68f;
        cam->direction = Vector3(0.36f, -1.06f, 0.62f);
        cam->targetOffset = Vector3(0, 1.54f, 0.19f);
        cam->cameraSmooth = cam->targetSmooth = 3;
    }
}

void Pondrel::removeAllComments() { Utils::DestroyAllChildren(_commentsParent.get(), true); }

// Rows go downwards while the content slides up by the same amount. For the third comment the row
// sits at -3 * kCommentRow and the content goes to -230 + 3 * kCommentRow, so the newest row ends
// at -230 in the unscaled panel. removeAllComments must therefore go with a reset of
// _currentCommentCount, as in initLevel.
void Pondrel::addComment(const std::string& comment) {
    Transform* content = _commentsParent.get();
    GameObject* item = commentItem.get();
    if (!content || !item) return;
    _currentCommentCount += 1;
    const float n = static_cast<float>(_currentCommentCount);
    GameObject* line = instantiate(*item, content);
    if (!line) return;
    line->setActive(true);
    if (Text* t = textAt(line->transform().find("title"))) t->text = comment;
    line->transform().setLocalPosition(Vector3(0, -kCommentRow * n, 0));
    // Arranged after the text is set, so the row is laid out for the new remark.
    if (auto* row = line->getComponent<HorizontalLayoutGroup>()) row->arrange();
    Utils::MoveTo(&content->gameObject(), kCommentSlide, Vector3(-250, -230 + kCommentRow * n, 0), false);
}

std::string Pondrel::getSimpleFormat(long long num) { return rules::simpleFormat(num); }

// Called by initLevel and, by name, when a gate counts. It rereads the runner's total, so repeated
// calls do no harm beyond replaying the pop.
void Pondrel::updateNumber() {
    Streamer* s = _streamer.get();
    if (!s) return;
    const int f = s->follower;
    Transform* target = cameraTarget ? &cameraTarget->transform() : nullptr;
    if (target) {
        if (Transform* fore = target->find("ui/fore"))
            if (auto* image = fore->gameObject().getComponent<Image>()) image->setFillAmount(rules::plateFill(f));
        if (Text* t = textAt(target->find("ui/level"))) t->text = rules::rankName(rules::rankOf(f));
        if (Transform* number = target->find("ui/number")) {
            // A losing gate can leave the count negative until the loss is handled: at -5 the
            // plate shows the format of 0.
            if (Text* t = textAt(number)) t->text = getSimpleFormat(std::max(f, 0));
            popScale(&number->gameObject(), 0.25f);
        }
    }
    updateViewerNumber();
}

void Pondrel::updateViewerNumber() {
    Streamer* s = _streamer.get();
    if (!s) return;
    if (Text* t = textAt(ui("livestream/header/title"))) t->text = "Viewer:\n" + getSimpleFormat(s->follower);
}

// ObstacleObject::take sends "updateNumber" as a string, so the method name registered here must
// stay equal to it.
void registerPondrelTypes() {
    auto t = engine::registerType<Pondrel>("pondrel.Pondrel")
                 .field("world", &Pondrel::world)
                 .field("levelLabel", &Pondrel::levelLabel)
                 .field("followCamera", &Pondrel::followCamera)
                 .field("levelCount", &Pondrel::levelCount)
                 .field("cameraTarget", &Pondrel::cameraTarget)
                 .field("commentItem", &Pondrel::commentItem)
                 .method("updateNumber", &Pondrel::updateNumber);
    // Adds the shared loop's own entries to the same type.
    Pondrel::registerLoop(t);
}

}  // namespace pondrel
