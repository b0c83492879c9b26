// Scene objects: the nodes of a scene, with a name, a tag, an active flag, a transform in a
// parent/child hierarchy and a list of components.
//
// Contract:
// - An object is active in the hierarchy when its own flag and every ancestor's are set;
//   only such objects run steps, collide, are found or receive messages.
// - setActive() runs the show/hide steps of the subtree at once (see Engine for the rules).
// - Objects are created and removed through the Engine; removal takes effect at the end of
//   the frame, until then the object stays fully live.
// - Transform: local position/rotation/scale relative to the parent; world values are
//   composed up the parents on demand. Angles are in degrees, the frame is x right, y up,
//   z forward.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/recycler.h"
#include "platform/core/types.h"

namespace engine {

class Component;
class Engine;
class SceneObject;

// Child and component lists: their room comes recycled (copies make and drop many).
using ObjectList =
    std::vector<std::unique_ptr<SceneObject>, recycle::Allocator<std::unique_ptr<SceneObject>>>;
using ComponentList =
    std::vector<std::unique_ptr<Component>, recycle::Allocator<std::unique_ptr<Component>>>;

enum class Space { Self, World };

class SceneObject {
  public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    // Storage of removed objects is reused for new ones (copies): see recycler.h.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* block, std::size_t bytes) noexcept;

    Engine& engine() const { return *engine_; }
    Ref<SceneObject> ref() { return Ref<SceneObject>(this, life_); }

    // Identity.
    const std::string& name() const { return name_; }
    void setName(std::string name);  // kept find results by path read it again
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    // "Root/Child/Leaf" from the scene root.
    std::string path() const;
    void appendPath(std::string& out) const;  // the same, onto `out` (kept room: no allocation)

    // Activation.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);
    // True once removal was asked (the object is still live until the end of the frame).
    bool removalPending() const { return removalPending_; }
    // Marks a root object to survive scene loads.
    bool survivesLoads() const { return survives_; }

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    SceneObject* root();
    // Moves this object under `parent` (nullptr: to the scene root). keepWorldPose keeps the
    // world position, rotation and (approximately) scale.
    void setParent(SceneObject* parent, bool keepWorldPose = true);
    size_t childCount() const { return children_.size(); }
    SceneObject* child(size_t index) const;
    const ObjectList& children() const { return children_; }
    // Direct children by name, inactive ones included, "/" separated: find("Base/Text").
    SceneObject* find(std::string_view path) const;
    bool isChildOf(const SceneObject& ancestor) const;  // true for itself too
    int siblingIndex() const;

    // Local transform.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& q);
    void setLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(const Vec3& degrees);

    // World transform.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& q);
    void setPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const;
    void setEulerAngles(const Vec3& degrees);
    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;
    void setForward(const Vec3& direction);

    // Conversions between this object's local space and the world.
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformVector(const Vec3& v) const;
    Vec3 inverseTransformVector(const Vec3& v) const;
    Vec3 transformDirection(const Vec3& v) const;
    Vec3 inverseTransformDirection(const Vec3& v) const;
    Mat4 localToWorld() const;

    void translate(const Vec3& v, Space space = Space::Self);
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void lookAt(const Vec3& target, const Vec3& up = Vec3(0, 1, 0));

    // Bumps whenever this object's pose, or an ancestor's, was set. Physics uses it to tell
    // a pose set by game code (move the body) from its own write-back.
    uint64_t poseStamp() const;
    // Bumps whenever what a lookup inside this subtree could return may have changed: a
    // component added to or removed from this object or a descendant, a child added, removed,
    // renamed or moved in or out. Unlike Engine::structureVersion() it stays put while the
    // rest of the scene changes, so a reader of its own subtree keeps what it found.
    uint64_t subtreeStamp() const { return subtreeStamp_; }
    // Asks to hear of the next time this object's pose, or an ancestor's, is set: the engine
    // then lists the object that was set (Engine::takePoseWatchHits) and forgets the request,
    // so a watcher asks again once it wants to hear of the next one. The physics world uses it
    // to leave colliders that nothing moves out of its per-step work.
    void watchPose();

    // Components.
    const ComponentList& components() const { return components_; }
    template <class T, class... Args>
    T& addComponent(Args&&... args);
    Component& addComponent(std::unique_ptr<Component> component);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    // Self, then children depth-first; active objects only unless includeInactive.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    // The same list into `out` (cleared first), reusing its room.
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    // By registered type name ("AudioSource").
    Component* getComponent(std::string_view typeName) const;

  private:
    friend class Engine;
    friend class Component;

    void setActiveInHierarchyRecursive(bool parentActive, std::vector<SceneObject*>& changed);
    void touchPose();
    void noteSubtreeChange();  // this object and its ancestors get a new subtreeStamp
    Quat parentRotation() const;

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool removalPending_ = false;
    bool removed_ = false;  // removal carried out; freed right after
    bool survives_ = false;
    bool inScene_ = false;  // attached to the engine's object tree
    SceneObject* parent_ = nullptr;
    ObjectList children_;
    ComponentList components_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_ = kIdentity;
    Vec3 localScale_{1, 1, 1};
    uint64_t poseStamp_ = 0;
    uint64_t subtreeStamp_ = 0;
    bool poseWatched_ = false;  // this object or one below asked watchPose()
    // The last world position and rotation read, with the poseStamp() and parent they were
    // worked out under: any write to this object's pose or an ancestor's gives a new stamp.
    struct KeptPose {
        uint64_t stamp = ~uint64_t{0};
        const SceneObject* parent = nullptr;
    };
    mutable KeptPose keptPosition_, keptRotation_;
    mutable Vec3 worldPosition_{0, 0, 0};
    mutable Quat worldRotation_ = kIdentity;
    LifeToken life_;
};

}  // namespace engine

#include "platform/core/component.h"

namespace engine {

template <class T, class... Args>
T& SceneObject::addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    addComponent(std::unique_ptr<Component>(std::move(c)));
    return ref;
}

template <class T>
T* SceneObject::getComponent() const {
    for (auto& c : components_)
        if (!c->removed_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (!c->removed_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (auto& ch : children_)
        if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* t : getComponents<T>()) out.push_back(t);
    for (auto& ch : children_)
        for (T* t : ch->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
void SceneObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    out.clear();
    auto add = [&](auto& self, const SceneObject& o) -> void {
        if (!includeInactive && !o.activeInHierarchy_) return;
        for (auto& c : o.components_)
            if (!c->removed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : o.children_) self(self, *ch);
    };
    add(add, *this);
}

template <class T>
T* SceneObject::getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

}  // namespace engine
