// Joint constraints: every joint is a six-axis constraint between the connected body (or the world)
// and the joint's own body, plus a distance limit for configurable joints with limited linear axes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/physics/PhysicsInternal.h"

namespace engine {

using namespace physics;

namespace {

// Keeps the anchors within `limit` of each other, measured in the limited axes of the connected frame.
class LinearLimitConstraint : public btTypedConstraint {
public:
    // Body a is the connected side (or the world) and b the joint's own body, the same order
    // updateJoint gives the six-axis constraint, so both constraints can share one pair of frames.
    LinearLimitConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb)
        : btTypedConstraint(D6_SPRING_2_CONSTRAINT_TYPE, a, b), frameA(fa), frameB(fb) {}

    // Both frames are relative to the centres of mass, as Bullet's body transforms are.
    // updateJoint has to rewrite them when a centre of mass moves.
    btTransform frameA, frameB;
    bool axes[3] = {false, false, false};
    btScalar limit = 0, bounce = 0;

    // Bullet asks for the number of rows here and then has getInfo2 fill them. Both decide through
    // separation(), so the count and the filled row agree.
    void getInfo1(btConstraintInfo1* info) override {
        btVector3 n;
        btScalar len;
        info->m_numConstraintRows = separation(n, len) ? 1 : 0;
        info->nub = 0;
    }

    // Fills one row along n, the direction from anchor A to anchor B. The opposite signs for the
    // two bodies make the row's velocity the speed at which the anchors close, and rhs the closing
    // speed asked of the solver.
    void getInfo2(btConstraintInfo2* info) override {
        btVector3 n;
        btScalar len;
        if (!separation(n, len)) return;
        const btTransform& ta = m_rbA.getCenterOfMassTransform();
        const btTransform& tb = m_rbB.getCenterOfMassTransform();
        btVector3 ra = ta.getBasis() * frameA.getOrigin();
        btVector3 rb = tb.getBasis() * frameB.getOrigin();
        btVector3 ca = ra.cross(n), cb = rb.cross(n);
        for (int i = 0; i < 3; ++i) {
            info->m_J1linearAxis[i] = n[i];
            info->m_J1angularAxis[i] = ca[i];
            info->m_J2linearAxis[i] = -n[i];
            info->m_J2angularAxis[i] = -cb[i];
        }
        btScalar err = len - limit;
        // Within the limit rhs is negative and lets the anchors part just fast enough to use up
        // the slack in one step: limit 2, length 1.5 and fps 60 give -30. Beyond it a share erp of
        // the excess is taken back: 0.1 over with erp 0.2 gives a closing speed of 1.2.
        btScalar rhs = err > 0 ? info->fps * info->erp * err : err * info->fps;
        if (bounce > 0 && err >= 0) {
            // Positive when the anchors are moving apart. With bounce 0.5 and a parting speed of 4
            // the row asks for a closing speed of at least 2.
            btScalar sep = n.dot(m_rbB.getVelocityInLocalPoint(rb) - m_rbA.getVelocityInLocalPoint(ra));
            if (sep > 0) rhs = std::max(rhs, bounce * sep);
        }
        info->m_constraintError[0] = rhs;
        // The impulse may pull the anchors together but not push them apart, which makes this a
        // rope-like limit and not a rigid rod.
        info->m_lowerLimit[0] = 0;
        info->m_upperLimit[0] = SIMD_INFINITY;
    }

    // Per-constraint solver parameters are not kept: setting one has no effect and reading one
    // gives 0.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    // Direction from anchor A to anchor B within the limited axes, and its length.
    bool separation(btVector3& n, btScalar& len) const {
        // No row without a positive limit. updateJoint keeps such axes locked in the six-axis
        // constraint instead.
        if (limit <= 0) return false;
        const btTransform& ta = m_rbA.getCenterOfMassTransform();
        const btTransform& tb = m_rbB.getCenterOfMassTransform();
        btVector3 d = tb * frameB.getOrigin() - ta * frameA.getOrigin();
        // The columns are the joint axes in world space, turning with body A.
        btMatrix3x3 basis = ta.getBasis() * frameA.getBasis();
        btVector3 v(0, 0, 0);
        for (int i = 0; i < 3; ++i)
            if (axes[i]) {
                btVector3 ax = basis.getColumn(i);
                // Sums the offset's parts along the limited axes, so several limited axes share
                // one round limit. With x and y limited, an offset of (3, 4, 7) in the joint frame
                // gives length 5 and direction (0.6, 0.8, 0); the 7 along z is ignored.
                v += ax * ax.dot(d);
            }
        len = v.length();
        // Coinciding anchors have no direction, and dividing by their distance would spoil the
        // row.
        if (len < btScalar(1e-6)) return false;
        n = v / len;
        return true;
    }
};

// An orthonormal joint basis with x along `axis` and y as near `secondary` as possible.
btMatrix3x3 jointBasis(Vector3 axis, Vector3 secondary) {
    // An axis too short to normalize falls back to right, so the basis stays valid for a zero
    // axis.
    Vector3 x = glm::length(axis) > 1e-6f ? glm::normalize(axis) : math::right;
    // Removes the part of secondary that lies along x: for x = (1, 0, 0) and secondary (1, 1, 0)
    // this leaves (0, 1, 0).
    Vector3 y = secondary - x * glm::dot(x, secondary);
    if (glm::length(y) < 1e-6f) {
        // A secondary that is zero or parallel to x leaves nothing to normalize. Up takes its
        // place unless x itself is nearly vertical, where forward is the better-conditioned
        // choice.
        y = std::fabs(x.y) < 0.9f ? math::up - x * x.y : math::forward - x * x.z;
    }
    y = glm::normalize(y);
    Vector3 z = glm::cross(x, y);
    // btMatrix3x3 takes its values row by row, so this order puts x, y and z into the columns.
    return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// Moves a frame from the object's origin to its centre of mass; the axes stay as they are. An
// anchor at (0, 1, 0) with the centre at (0, 0.25, 0) becomes (0, 0.75, 0).
btTransform inComFrame(const btTransform& objectFrame, const Vector3& com) {
    btTransform t = objectFrame;
    t.setOrigin(t.getOrigin() - toBt(com));
    return t;
}

// Gives the 0, 1 or 2 that updateJoint reads as locked, limited and free; values outside the enum
// go to the nearest of these.
int motionOf(ConfigurableJointMotion m) { return std::clamp(static_cast<int>(m), 0, 2); }

float radians(float deg) { return std::isfinite(deg) ? deg * math::Deg2Rad : 0.0f; }

Vector3 divide(const Vector3& v, const Vector3& s) {
    Vector3 r;
    // An axis scaled to zero cannot be undone, so its value is passed through instead of becoming
    // infinite.
    for (int i = 0; i < 3; ++i) r[i] = s[i] != 0 ? v[i] / s[i] : v[i];
    return r;
}

// Bitwise equality: a value that is not a number matches itself.
bool same(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

// Settings that are not numbers hold nothing: no bounce, no offset from the anchor.
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }
Vector3 finiteOr0(const Vector3& v) { return {finiteOr0(v.x), finiteOr0(v.y), finiteOr0(v.z)}; }

// Flattens the joint's settings into a row of floats that updateJoint compares with the last
// applied row. A setting that updateJoint applies must be pushed here too, or changing it at run
// time goes unnoticed. Break forces are absent because armBreaking reads them anew on each call.
void settingsOf(const JointRec& r, JointSettings& s) {
    s.n = 0;
    auto lim = [&](const SoftJointLimit& l) {
        s.push(l.limit);
        s.push(l.bounciness);
        s.push(l.contactDistance);
    };
    auto drive = [&](const JointDrive& d) {
        s.push(d.positionSpring);
        s.push(d.positionDamper);
        s.push(d.maximumForce);
    };
    if (const ConfigurableJoint* c = r.configurable) {
        // The leading number tells the joint kinds apart: 1 for configurable, 2 for hinge, 0 for a
        // joint with no settings of its own.
        s.push(1);
        for (auto m : {c->xMotion, c->yMotion, c->zMotion, c->angularXMotion, c->angularYMotion, c->angularZMotion})
            s.push(static_cast<float>(static_cast<int>(m)));
        lim(c->linearLimit);
        lim(c->lowAngularXLimit);
        lim(c->highAngularXLimit);
        lim(c->angularYLimit);
        lim(c->angularZLimit);
        for (int i = 0; i < 3; ++i) s.push(c->targetPosition[i]);
        drive(c->xDrive);
        drive(c->yDrive);
        drive(c->zDrive);
    } else if (const HingeJoint* h = r.hinge) {
        s.push(2);
        for (float v : {h->useSpring ? 1.0f : 0.0f, h->spring.spring, h->spring.damper, h->spring.targetPosition,
                        h->useLimits ? 1.0f : 0.0f, h->limits.min, h->limits.max, h->limits.bounciness,
                        h->useMotor ? 1.0f : 0.0f, h->motor.targetVelocity, h->motor.force})
            s.push(v);
    } else {
        s.push(0);
    }
}

// Joints of other kinds get constant directions here and in secondaryOf. They lock all six axes,
// so the choice does not matter, and a constant never causes a rebuild.
Vector3 axisOf(const JointRec& r) {
    if (r.configurable) return r.configurable->axis;
    if (r.hinge) return r.hinge->axis;
    return math::right;
}

Vector3 secondaryOf(const JointRec& r) { return r.configurable ? r.configurable->secondaryAxis : math::up; }

}  // namespace

bool JointSettings::operator==(const JointSettings& o) const {
    // Only the first n floats are in use. Comparing bytes lets a NaN setting equal itself; with a
    // float comparison it would look changed on each update, and the joint would be set up again
    // and its bodies woken every time.
    return n == o.n && std::memcmp(v, o.v, sizeof(float) * static_cast<std::size_t>(n)) == 0;
}

// Takes the joint out of the Bullet world and forgets what it was built from, so the next
// updateJoint builds it anew. The stored Bullet body pointers are used for waking, so the
// constraint has to be dropped before those bodies are freed.
void PhysicsWorld::Impl::dropConstraint(JointRec& j) {
    // What the joint held starts moving again.
    if (j.constraint) {
        j.ownBt->activate(true);
        if (j.connected) j.connectedBt->activate(true);
    }
    // The world keeps plain pointers to its constraints, so they are removed from it before they
    // are freed.
    if (j.limit) world->removeConstraint(j.limit.get());
    if (j.constraint) world->removeConstraint(j.constraint.get());
    j.limit.reset();
    j.constraint.reset();
    j.own = j.connected = nullptr;
    j.ownBt = j.connectedBt = nullptr;
    // Makes the next updateJoint apply the settings again, even if they are the same as before.
    j.configured = false;
}

// Brings the constraint in line with the joint in stages: find the bodies, rebuild when a body,
// anchor or axis changed, otherwise shift the frames if a centre of mass moved, and finally apply
// changed settings. The settings stage relies on a constraint made by the stages before it.
void PhysicsWorld::Impl::updateJoint(JointRec& j) {
    Joint& jt = *j.joint;
    if (!j.kindKnown) {
        j.configurable = dynamic_cast<ConfigurableJoint*>(&jt);
        j.hinge = j.configurable ? nullptr : dynamic_cast<HingeJoint*>(&jt);
        j.kindKnown = true;
    }
    // Bodies are looked up again only when one joined or left the world or the connected one changed.
    RigidBody* cb = jt.connectedBody.get();
    if (j.lookedEpoch != bodyEpoch || cb != j.lookedConnectedRb) {
        RigidBody* ownRb = jt.getComponent<RigidBody>();
        // A body that belongs to another world counts as missing.
        j.lookedOwn = ownRb && ownRb->world_ == &owner ? ownRb->rec_ : nullptr;
        j.lookedConnected = cb && cb->world_ == &owner ? cb->rec_ : nullptr;
        j.lookedConnectedRb = cb;
        j.lookedEpoch = bodyEpoch;
    }
    BodyRec* own = j.lookedOwn;
    BodyRec* conn = j.lookedConnected;
    bool valid = own && own->body;
    // A connected body that is set but not in this world, not built yet or the joint's own body
    // makes the joint invalid. No connected body at all is valid and ties the joint to the world.
    if (cb && (!conn || conn == own || !conn->body)) valid = false;
    if (!valid || jt.broken_) {
        if (j.constraint) dropConstraint(j);
        return;
    }
    btRigidBody* ownBt = own->body.get();
    // Bullet's shared fixed body stands for the world; it goes with the default pose and zero
    // centre of mass used for it below.
    btRigidBody* connBt = conn ? conn->body.get() : &btTypedConstraint::getFixedBody();
    Vector3 axis = axisOf(j), secondary = secondaryOf(j);
    // The connected anchor counts only when it is set by hand, since the automatic one is written
    // by the rebuild itself.
    bool rebuild = !j.constraint || own != j.own || conn != j.connected || ownBt != j.ownBt || connBt != j.connectedBt ||
                   !same(jt.anchor, j.anchor) || !same(axis, j.axis) || !same(secondary, j.secondary) ||
                   jt.autoConfigureConnectedAnchor != j.autoAnchor || jt.enableCollision != j.collide ||
                   (!jt.autoConfigureConnectedAnchor && !same(jt.connectedAnchor, j.connectedAnchor));
    if (rebuild) {
        dropConstraint(j);
        const Pose& po = own->lastPose;
        Pose pc = conn ? conn->lastPose : Pose{};
        btMatrix3x3 basis = jointBasis(finiteOr0(axis), finiteOr0(secondary));
        Vector3 anchorOwn = po.scale * finiteOr0(jt.anchor);
        j.frameOwn = btTransform(basis, toBt(anchorOwn));
        // A body at (0, 5, 0) with scale 2 and no rotation turns the anchor (0.5, 0, 0) into the
        // offset (1, 0, 0) and the world point (1, 5, 0).
        Vector3 worldAnchor = po.position + po.rotation * anchorOwn;
        btMatrix3x3 worldBasis = btMatrix3x3(toBt(po.rotation)) * basis;
        // The conjugate is the inverse only for a unit quaternion, so the pose's rotation must be
        // normalized.
        Quaternion invC = glm::conjugate(pc.rotation);
        Vector3 anchorConn;
        if (jt.autoConfigureConnectedAnchor) {
            anchorConn = invC * (worldAnchor - pc.position);
            // Stored without the connected object's scale, the same form in which a hand-set
            // anchor is read below.
            jt.connectedAnchor = divide(anchorConn, pc.scale);
        } else {
            anchorConn = pc.scale * finiteOr0(jt.connectedAnchor);
        }
        // Both frames have the same world axes at this moment, so the joint's angles count from
        // the pose at the rebuild. A later rebuild moves that zero.
        j.frameConnected = btTransform(btMatrix3x3(toBt(invC)) * worldBasis, toBt(anchorConn));
        j.own = own;
        j.connected = conn;
        j.ownBt = ownBt;
        j.connectedBt = connBt;
        j.anchor = jt.anchor;
        j.connectedAnchor = jt.connectedAnchor;
        j.axis = axis;
        j.secondary = secondary;
        j.autoAnchor = jt.autoConfigureConnectedAnchor;
        j.collide = jt.enableCollision;
        j.ownCom = own->comVersion;
        j.connectedCom = conn ? conn->comVersion : 0;
        btTransform fa = inComFrame(j.frameConnected, conn ? conn->com : Vector3(0));
        btTransform fb = inComFrame(j.frameOwn, own->com);
        j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*connBt, *ownBt, fa, fb, RO_XYZ);
        // Bullet's flag means the opposite of enableCollision: true switches collisions between
        // the two bodies off.
        world->addConstraint(j.constraint.get(), !jt.enableCollision);
        ownBt->activate(true);
        if (conn) connBt->activate(true);
    } else if (own->comVersion != j.ownCom || (conn && conn->comVersion != j.connectedCom)) {
        j.ownCom = own->comVersion;
        j.connectedCom = conn ? conn->comVersion : 0;
        btTransform fa = inComFrame(j.frameConnected, conn ? conn->com : Vector3(0));
        btTransform fb = inComFrame(j.frameOwn, own->com);
        j.constraint->setFrames(fa, fb);
        if (auto* l = static_cast<LinearLimitConstraint*>(j.limit.get())) {
            l->frameA = fa;
            l->frameB = fb;
        }
    }

    JointSettings settings;
    settingsOf(j, settings);
    // Leaving here when nothing changed also lets the bodies fall asleep, since the end of this
    // method wakes them.
    if (j.configured && settings == j.settings) return;
    j.settings = settings;
    j.configured = true;
    btGeneric6DofSpring2Constraint& c = *j.constraint;
    // Starts from all six axes locked with no spring or motor. Equal lower and upper limits lock
    // an axis, and a joint that is neither configurable nor a hinge stays this way.
    for (int i = 0; i < 3; ++i) j.drives[i] = false;
    for (int i = 0; i < 6; ++i) {
        c.enableSpring(i, false);
        c.enableMotor(i, false);
        c.setLimit(i, 0, 0);
    }
    bool limited[3] = {false, false, false};
    float linearLimit = 0, linearBounce = 0;
    if (ConfigurableJoint* cj = j.configurable) {
        int lin[3] = {motionOf(cj->xMotion), motionOf(cj->yMotion), motionOf(cj->zMotion)};
        int ang[3] = {motionOf(cj->angularXMotion), motionOf(cj->angularYMotion), motionOf(cj->angularZMotion)};
        linearLimit = std::isfinite(cj->linearLimit.limit) ? cj->linearLimit.limit : 0;
        linearBounce = std::clamp(finiteOr0(cj->linearLimit.bounciness), 0.0f, 1.0f);
        const JointDrive* drives[3] = {&cj->xDrive, &cj->yDrive, &cj->zDrive};
        for (int i = 0; i < 3; ++i) {
            if (lin[i] == 0 || (lin[i] == 1 && linearLimit <= 0)) continue;  // locked
            // A lower limit above the upper one frees the axis in Bullet. Limited axes are freed
            // as well, because LinearLimitConstraint holds them together.
            c.setLimit(i, 1, -1);
            limited[i] = lin[i] == 1;
            const JointDrive& d = *drives[i];
            if (d.positionSpring > 0 || d.positionDamper > 0) {
                c.enableSpring(i, true);
                // With 0 as the first argument std::max also turns NaN into 0, because the
                // comparison with it fails.
                c.setStiffness(i, std::max(0.0f, d.positionSpring));
                c.setDamping(i, std::max(0.0f, d.positionDamper));
                // The constraint measures the own body from the connected one with the opposite
                // sign: a target of 2 becomes an equilibrium at -2.
                c.setEquilibriumPoint(i, -finiteOr0(cj->targetPosition[i]));
                j.drives[i] = true;
                // The unscaled values are kept because capDrives overwrites the constraint's
                // stiffness and damping with reduced ones.
                j.driveSpring[i] = std::max(0.0f, d.positionSpring);
                j.driveDamper[i] = std::max(0.0f, d.positionDamper);
                // A cap that is not a number holds nothing, as a negative one does.
                j.driveMax[i] = d.maximumForce >= 0 ? d.maximumForce : 0;
                j.driveTarget[i] = -finiteOr0(cj->targetPosition[i]);
            }
        }
        // The constraint measures angles the other way round: limits are mirrored.
        float lo[3] = {-radians(cj->highAngularXLimit.limit), -radians(cj->angularYLimit.limit),
                       -radians(cj->angularZLimit.limit)};
        // A low limit of -20 and a high limit of 45 degrees about x become the range -45 to 20.
        float hi[3] = {-radians(cj->lowAngularXLimit.limit), radians(cj->angularYLimit.limit),
                       radians(cj->angularZLimit.limit)};
        float bounce[3] = {cj->lowAngularXLimit.bounciness, cj->angularYLimit.bounciness, cj->angularZLimit.bounciness};
        // The middle angle of an XYZ rotation is only defined within 90 degrees either way, and
        // the other two lose their meaning at the ends. A y limit of 120 is therefore held at 89.
        const float yMax = 89 * math::Deg2Rad;
        for (int i = 0; i < 3; ++i) {
            if (ang[i] == 0) continue;
            if (ang[i] == 2) {
                c.setLimit(3 + i, 1, -1);
                continue;
            }
            // Sorted, because a lower limit above the upper one would free the axis instead of
            // limiting it.
            float l = std::min(lo[i], hi[i]), h = std::max(lo[i], hi[i]);
            if (i == 1) l = std::max(l, -yMax), h = std::min(h, yMax);
            c.setLimit(3 + i, l, h);
            c.setBounce(3 + i, std::clamp(finiteOr0(bounce[i]), 0.0f, 1.0f));
        }
    } else if (HingeJoint* hj = j.hinge) {
        // The constraint measures the angle the other way round: values are negated.
        if (hj->useLimits) {
            // Limits of -30 and 60 degrees become -60 to 30. Sorting before the negation keeps l
            // at or below h even if min and max are swapped.
            float l = -radians(std::max(hj->limits.min, hj->limits.max));
            float h = -radians(std::min(hj->limits.min, hj->limits.max));
            c.setLimit(3, l, h);
            c.setBounce(3, std::clamp(finiteOr0(hj->limits.bounciness), 0.0f, 1.0f));
        } else {
            // Axis 3 is the turn about the joint's x axis, here the hinge axis; the other five
            // stay locked.
            c.setLimit(3, 1, -1);
        }
        if (hj->useSpring) {
            c.enableSpring(3, true);
            c.setStiffness(3, std::max(0.0f, hj->spring.spring));
            c.setDamping(3, std::max(0.0f, hj->spring.damper));
            c.setEquilibriumPoint(3, -radians(hj->spring.targetPosition));
        }
        if (hj->useMotor) {
            c.enableMotor(3, true);
            // Degrees per second become radians per second: 90 gives about -1.57.
            c.setTargetVelocity(3, -radians(hj->motor.targetVelocity));
            c.setMaxMotorForce(3, std::max(0.0f, hj->motor.force));
        }
    }
    bool anyLimited = (limited[0] || limited[1] || limited[2]) && linearLimit > 0;
    // The distance limit exists only while some axis needs it. A rebuild frees it too and clears
    // `configured`, which brings the code back here to make it again with the new frames.
    if (anyLimited && !j.limit) {
        btTransform fa = inComFrame(j.frameConnected, conn ? conn->com : Vector3(0));
        btTransform fb = inComFrame(j.frameOwn, own->com);
        j.limit = std::make_unique<LinearLimitConstraint>(*connBt, *ownBt, fa, fb);
        world->addConstraint(j.limit.get(), !jt.enableCollision);
    } else if (!anyLimited && j.limit) {
        world->removeConstraint(j.limit.get());
        j.limit.reset();
    }
    if (auto* l = static_cast<LinearLimitConstraint*>(j.limit.get())) {
        for (int i = 0; i < 3; ++i) l->axes[i] = limited[i];
        l->limit = linearLimit;
        l->bounce = linearBounce;
    }
    // A sleeping body would not respond to the new settings.
    ownBt->activate(true);
    if (conn) connBt->activate(true);
}

// Bullet compares impulses, not forces, so the thresholds depend on the step length and must be
// set again whenever dt or a break force changes. A constraint that reaches its threshold is
// disabled by the solver and later found by collectBroken.
void PhysicsWorld::Impl::armBreaking(float dt) {
    for (auto& up : joints) {
        JointRec& j = *up;
        if (j.dead || !j.constraint || !j.joint) continue;
        const float f = j.joint->breakForce;
        // A force of 500 with a step of 0.02 gives an impulse of 10. An infinite or NaN force
        // makes the joint unbreakable, and a negative one counts as 0.
        const btScalar threshold = std::isfinite(f) ? std::max(0.0f, f) * dt : SIMD_INFINITY;
        j.constraint->setBreakingImpulseThreshold(threshold);
        if (j.limit) j.limit->setBreakingImpulseThreshold(threshold);
    }
}

void PhysicsWorld::Impl::collectBroken() {
    for (auto& up : joints) {
        JointRec& j = *up;
        if (j.dead || !j.constraint || !j.joint) continue;
        // The joint breaks as a whole when either of its two constraints was disabled.
        if (j.constraint->isEnabled() && (!j.limit || j.limit->isEnabled())) continue;
        // Keeps updateJoint from building the constraint again.
        j.joint->broken_ = true;
        dropConstraint(j);
    }
}

// Keeps the drives within their maximum force by weakening spring and damper together, based on
// the bodies' present positions and speeds. It has to run again as these change.
void PhysicsWorld::Impl::capDrives(JointRec& j) {
    if (!j.constraint || !(j.drives[0] || j.drives[1] || j.drives[2])) return;
    btGeneric6DofSpring2Constraint& c = *j.constraint;
    // Refreshes the pivot positions and frames read below, which the constraint caches.
    c.calculateTransforms();
    const btTransform& ta = c.getCalculatedTransformA();
    const btTransform& tb = c.getCalculatedTransformB();
    btRigidBody& a = c.getRigidBodyA();
    btRigidBody& b = c.getRigidBodyB();
    // The speed of the own body's pivot relative to the connected one's, including what the
    // bodies' spin adds at the pivots.
    btVector3 rel = b.getVelocityInLocalPoint(tb.getOrigin() - b.getCenterOfMassPosition()) -
                    a.getVelocityInLocalPoint(ta.getOrigin() - a.getCenterOfMassPosition());
    for (int i = 0; i < 3; ++i) {
        if (!j.drives[i]) continue;
        // The spring's pull this step, as the solver will limit it: stiffness times the distance from the
        // equilibrium plus damping times the speed along the axis.
        btScalar offset = c.getRelativePivotPosition(i) - j.driveTarget[i];
        btScalar speed = rel.dot(ta.getBasis().getColumn(i));
        btScalar pull = std::fabs(j.driveSpring[i] * offset + j.driveDamper[i] * speed);
        btScalar scale = 1;
        if (!std::isfinite(pull)) scale = 0;
        else if (pull > j.driveMax[i]) scale = j.driveMax[i] / pull;
        // Scaled from the stored values, not the current ones, so repeated calls do not weaken the
        // drive further.
        c.setStiffness(i, j.driveSpring[i] * scale);
        c.setDamping(i, j.driveDamper[i] * scale);
    }
}

// Degrees turned from the pose in which the constraint was built, negated like the limits in
// updateJoint. Without a constraint, as for a broken joint, the angle is 0.
float HingeJoint::angle() const {
    if (!rec_ || !rec_->constraint) return 0;
    rec_->constraint->calculateTransforms();
    return -rec_->constraint->getAngle(0) * math::Rad2Deg;
}

}  // namespace engine
