/*
 * Keeps one node of the scene tree: its name, its links to parent and children, its components,
 * and a pose stored relative to the parent. World values are derived by walking up the parents,
 * while pose setters convert world input back to local values and end in touchPose(). That call
 * takes a fresh stamp, and position() and rotation() reuse their kept result while the highest
 * stamp between the object and its root stays the same. Changes to names, activation, parents and
 * components are passed on to the engine.
 */
#include "platform/core/scene_object.h"

#include <atomic>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/core/recycler.h"

namespace engine {

namespace {
// One counter serves all objects, so a new stamp is higher than any given before, whichever object
// it goes to. poseStamp() depends on this when it takes a maximum across several objects.
uint64_t nextPoseStamp() {
    static uint64_t counter = 0;  // main thread only
    return ++counter;
}
// Divides per axis and yields 0 where the divisor is 0, so a flattened axis gives no infinity: (6,
// 5, 4) by (2, 0, 1) is (3, 0, 4).
Vec3 safeDivide(const Vec3& v, const Vec3& s) {
    if (s == Vec3(1.f)) return v;  // a / 1 is a: most objects are not scaled
    auto d = [](float a, float b) { return b == 0 ? 0.f : a / b; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
// glm::inverse, without its division where the length is exactly 1 (a / 1 is a).
Quat inverseOf(const Quat& q) {
    // This is the squared length, which is what the conjugate must be divided by: a quaternion of
    // length 2 has d = 4, and its inverse has length 0.5.
    const float d = glm::dot(q, q);
    return d == 1.f ? glm::conjugate(q) : glm::conjugate(q) / d;
}
}  // namespace

SceneObject::SceneObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), life_(makeLifeToken()) {}

SceneObject::~SceneObject() {
    // As the members would go (references expire first, then components, then children),
    // but the name is handed back for the next copy's name.
    life_.reset();
    components_.clear();
    children_.clear();
    // Comes last, so while components and children are torn down above, the name can still be
    // read.
    engine_->recycleName(name_);
}

void* SceneObject::operator new(std::size_t bytes) {
    return recycle::allocate(bytes);
}
void SceneObject::operator delete(void* block, std::size_t bytes) noexcept {
    recycle::release(block, bytes);
}

void SceneObject::setName(std::string name) {
    name_ = std::move(name);
    engine_->noteStructureChange();
    // Starts at the parent because find() compares the names of children, not the name of the
    // object it starts from.
    if (parent_) parent_->noteSubtreeChange();  // finds by path from above read it
}

void SceneObject::setTag(std::string tag) {
    tag_ = std::move(tag);
    engine_->noteStructureChange();  // kept lists by tag read it again
}

std::string SceneObject::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

// Builds the same text as path(), but in one buffer, without a temporary string per level. It adds
// to what `out` already holds.
void SceneObject::appendPath(std::string& out) const {
    if (parent_) {
        parent_->appendPath(out);
        out += '/';
    }
    out += name_;
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // The flag is already stored, so the engine sees the new value during this call. Outside a
    // scene the flag is just recorded.
    if (inScene_) engine_->objectActivationChanged(*this, active);
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    // isChildOf() also accepts the object itself, so this refuses self-parenting too. Either case
    // would close a loop, and the walks up parent_ would not end.
    if (parent && parent->isChildOf(*this)) {
        log::error("cannot move '" + path() + "' under its own descendant '" + parent->path() +
                   "'");
        return;
    }
    if (parent && &parent->engine() != engine_) return;
    // The world pose must be read before the move; afterwards it would be computed from the new
    // parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    SceneObject* old = parent_;
    engine_->reparented(*this, parent);
    (void)old;
    if (keepWorldPose) {
        setPosition(wp);
        setRotation(wr);
        // From here parent_ has to be the new parent, set by reparented(). A world scale of 6
        // under a parent scale of 2 gives a local scale of 3.
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1, 1, 1);
        localScale_ = safeDivide(ws, ps);
    }
    // Needed even after the setters above, since localScale_ was written directly, and without
    // keepWorldPose no setter ran at all.
    touchPose();
}

SceneObject* SceneObject::child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

// Walks down one name per step: "Car/Wheel" looks for a child Car, then for Wheel inside it. The
// first match at each level is final, so if two children are called Car and just the second has a
// Wheel, the result is null. Objects marked removed are skipped, inactive ones are not. An empty
// path gives null, and a trailing slash is ignored.
SceneObject* SceneObject::find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name_ == part && !c->removed_) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return cur == this ? nullptr : const_cast<SceneObject*>(cur);
}

// An object counts as a child of itself here.
bool SceneObject::isChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

int SceneObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : engine_->roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

// --- Transform -----------------------------------------------------------------------------

void SceneObject::touchPose() {
    poseStamp_ = nextPoseStamp();
    if (poseWatched_) {
        // Cleared before the call, so a watch set again from inside poseWatchHit() survives. Each
        // watch reports one move.
        poseWatched_ = false;
        engine_->poseWatchHit(*this);
    }
}

// The flag goes on the ancestors too, so a move of any of them is heard; it comes off an object
// whose pose is set, and the watcher then looks through that object's whole subtree.
void SceneObject::watchPose() {
    for (SceneObject* o = this; o; o = o->parent_) o->poseWatched_ = true;
}

// Stamps go upward, so comparing one number on an object tells whether anything noted beneath it
// has changed.
void SceneObject::noteSubtreeChange() {
    static uint64_t counter = 0;  // main thread only
    const uint64_t stamp = ++counter;
    for (SceneObject* o = this; o; o = o->parent_) o->subtreeStamp_ = stamp;
}

// With stamps 9 on the root, 4 on the parent and 6 here, the result is 9; moving the parent next
// makes it 10 or more, which outdates the kept world values.
uint64_t SceneObject::poseStamp() const {
    uint64_t s = poseStamp_;
    for (const SceneObject* o = parent_; o; o = o->parent_) s = std::max(s, o->poseStamp_);
    return s;
}

void SceneObject::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    touchPose();
}
void SceneObject::setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    touchPose();
}
void SceneObject::setLocalScale(const Vec3& s) {
    localScale_ = s;
    touchPose();
}
Vec3 SceneObject::localEulerAngles() const {
    return math::eulerFromQuat(localRotation_);
}
void SceneObject::setLocalEulerAngles(const Vec3& d) {
    setLocalRotation(math::quatFromEuler(d));
}

Quat SceneObject::parentRotation() const {
    return parent_ ? parent_->rotation() : kIdentity;
}

Vec3 SceneObject::position() const {
    if (!parent_) return localPosition_;
    const uint64_t stamp = poseStamp();
    // The stamp alone would not reveal a new parent: with 9 here and 4 and 5 on the old and new
    // parents, the maximum is 9 both times.
    if (keptPosition_.stamp != stamp || keptPosition_.parent != parent_) {
        worldPosition_ = parent_->transformPoint(localPosition_);
        keptPosition_ = {stamp, parent_};
    }
    return worldPosition_;
}
Quat SceneObject::rotation() const {
    if (!parent_) return localRotation_;
    const uint64_t stamp = poseStamp();
    if (keptRotation_.stamp != stamp || keptRotation_.parent != parent_) {
        worldRotation_ = parent_->rotation() * localRotation_;
        keptRotation_ = {stamp, parent_};
    }
    return worldRotation_;
}
// Multiplies scales per axis and ignores rotations, so under a rotated, unevenly scaled parent it
// is an approximation.
Vec3 SceneObject::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}
void SceneObject::setPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    touchPose();
}
void SceneObject::setRotation(const Quat& q) {
    // World rotation is parent times local, so the parent's inverse goes on the left. With the
    // parent at 30 degrees and a target of 90 about the same axis, 60 is stored.
    localRotation_ = glm::normalize(parent_ ? inverseOf(parent_->rotation()) * q : q);
    touchPose();
}
void SceneObject::setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
}
Vec3 SceneObject::eulerAngles() const {
    return math::eulerFromQuat(rotation());
}
void SceneObject::setEulerAngles(const Vec3& d) {
    setRotation(math::quatFromEuler(d));
}
Vec3 SceneObject::forward() const {
    return rotation() * Vec3(0, 0, 1);
}
Vec3 SceneObject::right() const {
    return rotation() * Vec3(1, 0, 0);
}
Vec3 SceneObject::up() const {
    return rotation() * Vec3(0, 1, 0);
}
void SceneObject::setForward(const Vec3& d) {
    setRotation(math::lookRotation(d));
}

// Scales, rotates, then moves, and hands the result up to the parent. With scale 2, no rotation
// and position (1, 0, 0), the point (3, 0, 0) becomes (7, 0, 0).
Vec3 SceneObject::transformPoint(const Vec3& p) const {
    Vec3 q = localPosition_ + localRotation_ * (localScale_ * p);
    return parent_ ? parent_->transformPoint(q) : q;
}
// Undoes transformPoint() from the root down, with each level's steps reversed: 7 - 1 = 6, then 6
// / 2 = 3. An axis scaled to 0 comes back as 0.
Vec3 SceneObject::inverseTransformPoint(const Vec3& p) const {
    Vec3 q = parent_ ? parent_->inverseTransformPoint(p) : p;
    return safeDivide(inverseOf(localRotation_) * (q - localPosition_), localScale_);
}
// Applies scale and rotation but not position; transformDirection() leaves out scale as well and
// so keeps the length.
Vec3 SceneObject::transformVector(const Vec3& v) const {
    Vec3 q = localRotation_ * (localScale_ * v);
    return parent_ ? parent_->transformVector(q) : q;
}
Vec3 SceneObject::inverseTransformVector(const Vec3& v) const {
    Vec3 q = parent_ ? parent_->inverseTransformVector(v) : v;
    return safeDivide(inverseOf(localRotation_) * q, localScale_);
}
Vec3 SceneObject::transformDirection(const Vec3& v) const {
    return rotation() * v;
}
Vec3 SceneObject::inverseTransformDirection(const Vec3& v) const {
    return inverseOf(rotation()) * v;
}
Mat4 SceneObject::localToWorld() const {
    Mat4 local = glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(Mat4(1.f), localScale_);
    return parent_ ? parent_->localToWorld() * local : local;
}

void SceneObject::translate(const Vec3& v, Space space) {
    // Self space turns the offset by the rotation but does not scale it, so the distance stays in
    // world units.
    setPosition(position() + (space == Space::Self ? rotation() * v : v));
}
void SceneObject::rotate(const Vec3& euler, Space space) {
    Quat q = math::quatFromEuler(euler);
    // Multiplying on the right turns about the object's own axes; multiplying the world rotation
    // on the left turns about the world's.
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}
void SceneObject::rotate(const Vec3& axis, float degrees, Space space) {
    Quat q = math::axisAngle(degrees, axis);
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}
void SceneObject::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    if (glm::length(d) < 1e-5f) return;  // looking at (nearly) itself keeps the rotation
    setRotation(math::lookRotation(d, up));
}

// --- Components ----------------------------------------------------------------------------

Component& SceneObject::addComponent(std::unique_ptr<Component> component) {
    // The reference is taken first because the pointer is given away in the next call. The
    // component must not be null.
    Component& c = *component;
    engine_->attachComponent(*this, std::move(component));
    return c;
}

Component* SceneObject::getComponent(std::string_view typeName) const {
    for (auto& c : components_)
        if (!c->removed_ && c->typeName() == typeName) return c.get();
    return nullptr;
}

}  // namespace engine
