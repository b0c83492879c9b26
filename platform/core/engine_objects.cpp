// The engine's objects: creating them and their components, showing and hiding, copies of
// templates, removal at the end of a frame, and the finds.
#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/engine_internal.h"
#include "platform/core/scene_budget.h"
#include "platform/core/scene_error.h"

namespace engine {

using core_detail::describe;
using core_detail::guarded;

// --- Objects -------------------------------------------------------------------------------

void Engine::addRoot(std::unique_ptr<SceneObject> object) {
    object->parent_ = nullptr;
    roots_.push_back(std::move(object));
}

// Gives the object its place in the tree first, then works out whether it is active. The
// unique_ptr is moved into the parent's or the root list, so the code goes on with the reference
// taken before the move.
SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
    auto obj = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& o = *obj;
    ++structureVersion_;
    ++objectsMade_;
    // Set before any component is added, so attachComponent() registers and runs each one at once
    // rather than leaving it for attachCopy().
    o.inScene_ = true;
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(std::move(obj));
        parent->noteSubtreeChange();
    } else {
        addRoot(std::move(obj));
    }
    // While a scene is being built this stays false, so no hook runs yet. Otherwise the flag can
    // be set directly without an enable pass, because the object has no components to run.
    o.activeInHierarchy_ = !building_ && o.activeSelf_ && (!parent || parent->activeInHierarchy_);
    return o;
}

void Engine::attachComponent(SceneObject& object, std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = &object;
    ++structureVersion_;
    // typeid on the reference gives the dynamic type, so the derived class is looked up and not
    // Component.
    if (!c.type_) c.type_ = session_.types().find(typeid(c));
    object.components_.push_back(std::move(component));
    object.noteSubtreeChange();
    if (!object.inScene_) return;  // part of a copy being made; attached later
    addStepper(c);
    if (!building_ && object.activeInHierarchy_) {
        // Set before the hook runs: if onCreate() toggles its own component,
        // componentEnabledChanged() must not run the creation step a second time.
        c.created_ = true;
        guarded(c, "creation step", [&] { c.onCreate(); });
        // All three conditions are read after onCreate(), which may have disabled or removed the
        // component or hidden its object. A creation step that throws is only logged, and the
        // component is still shown.
        if (c.enabled_ && object.activeInHierarchy_ && !c.removed_) showComponent(c);
    }
}

// The shown_ flag pairs the hooks: onShow() runs once until hideComponent() clears it. It changes
// before the hook, so a nested call returns at once, and the start is queued even when onShow()
// throws.
void Engine::showComponent(Component& c) {
    if (c.shown_) return;
    c.shown_ = true;
    guarded(c, "on-enable step", [&] { c.onShow(); });
    queueStart(c);
}

// onHide() runs only for a component that was shown, so one that was created disabled never gets
// an on-disable step without an on-enable step before it.
void Engine::hideComponent(Component& c) {
    if (!c.shown_) return;
    c.shown_ = false;
    guarded(c, "on-disable step", [&] { c.onHide(); });
}

// Marks the subtree active, then runs its creation and on-enable steps, parent first. The
// whole subtree is active before the first step runs, so a step can find its later siblings.
void Engine::showSubtree(SceneObject& o) {
    if (!o.activeSelf_ || o.activeInHierarchy_ || o.removed_) return;
    // Under an inactive parent nothing happens now; when that parent is shown, markActive()
    // reaches this object through its activeSelf_ flag.
    if (o.parent_ && !o.parent_->activeInHierarchy_) return;
    markActive(o);
    enablePass(o);
}

void Engine::markActive(SceneObject& o) {
    ++structureVersion_;
    o.activeInHierarchy_ = true;
    // A child with activeSelf_ false is not entered, so everything below it stays inactive,
    // whatever its own flags say.
    for (auto& ch : o.children_)
        if (ch->activeSelf_ && !ch->removed_ && !ch->activeInHierarchy_) markActive(*ch);
}

// Second half of showSubtree(): it runs the hooks on what markActive() marked. Activity is tested
// again here because a step of a parent or an earlier sibling may have hidden this object
// meanwhile.
void Engine::enablePass(SceneObject& o) {
    if (!o.activeInHierarchy_ || o.removed_) return;
    // Index loops: steps may add components or children.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        // The reference is to the component itself, not to its slot, so it stays valid when a step
        // adds components and the vector reallocates.
        Component& c = *o.components_[i];
        if (c.removed_) continue;
        if (!o.activeInHierarchy_) return;  // a step hid the object again
        if (!c.created_) {
            c.created_ = true;
            guarded(c, "creation step", [&] { c.onCreate(); });
        }
        c.refreshLive();
        // A disabled component gets its creation step in this pass but no on-enable step. When it
        // is enabled later, componentEnabledChanged() finds created_ set and only shows it.
        if (c.enabled_ && o.activeInHierarchy_) showComponent(c);
    }
    for (size_t i = 0; i < o.children_.size(); ++i) enablePass(*o.children_[i]);
}

void Engine::hideSubtree(SceneObject& o) {
    if (!o.activeInHierarchy_) return;
    ++structureVersion_;
    // Cleared before the hooks: a nested hide of the same object then returns at once, and a
    // routine started from onHide() is refused by startRoutineFor() as its owner is inactive.
    o.activeInHierarchy_ = false;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        c.refreshLive();
        hideComponent(c);
        // Passing false spares async routines: they go on being resumed while the object is hidden
        // and end with the component's removal or their own finish.
        stopAllRoutines(c, false);
    }
    for (size_t i = 0; i < o.children_.size(); ++i) hideSubtree(*o.children_[i]);
}

void Engine::objectActivationChanged(SceneObject& o, bool nowActive) {
    if (building_) return;
    if (nowActive)
        showSubtree(o);
    else
        hideSubtree(o);
}

void Engine::componentEnabledChanged(Component& c, bool enabled) {
    // Done before the early return, so the component is refreshed even when the change has no hook
    // to run, as during a build or under a hidden object.
    c.refreshLive();
    if (building_ || !c.object_->inScene_ || !c.object_->activeInHierarchy_ || c.removed_) return;
    if (enabled) {
        // Reached when a step enables a component that the running enablePass() has not come to
        // yet. Its creation step runs early here, and the pass then finds created_ set and does
        // not repeat it.
        if (!c.created_) {
            c.created_ = true;
            guarded(c, "creation step", [&] { c.onCreate(); });
        }
        showComponent(c);
    } else {
        hideComponent(c);
    }
}

// Takes the owning pointer out of the list the object hangs in, keeping the order of its siblings.
// parent_ is left as it was, so the caller can still reach the old parent; null means the object
// was not in that list.
std::unique_ptr<SceneObject> Engine::detach(SceneObject& o) {
    auto& list = o.parent_ ? o.parent_->children_ : roots_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &o) {
            auto owned = std::move(*it);
            list.erase(it);
            return owned;
        }
    return nullptr;
}

void Engine::reparented(SceneObject& o, SceneObject* newParent) {
    // Read before the move, since the hooks depend on the difference between old and new activity.
    const bool wasActive = o.activeInHierarchy_;
    ++structureVersion_;
    auto owned = detach(o);
    if (!owned) return;
    // parent_ still names the old parent here; after the next line there would be no way left to
    // notify it.
    if (o.parent_) o.parent_->noteSubtreeChange();
    o.parent_ = newParent;
    if (newParent)
        newParent->children_.push_back(std::move(owned));
    else
        addRoot(std::move(owned));
    if (newParent) newParent->noteSubtreeChange();
    if (!o.inScene_ || building_) return;
    // Only a change of activity runs hooks. Moving an active object from one active parent to
    // another runs none; moving it under a hidden parent gives wasActive true and nowActive false,
    // so its subtree is hidden.
    const bool nowActive = o.activeSelf_ && (!newParent || newParent->activeInHierarchy_);
    if (nowActive && !wasActive)
        showSubtree(o);
    else if (!nowActive && wasActive)
        hideSubtree(o);
}

void Engine::keepAcrossLoads(SceneObject& o) {
    // The mark goes on the root, so a call for a child keeps the whole tree it hangs in.
    SceneObject* r = o.root();
    r->survives_ = true;
}

// --- Copies --------------------------------------------------------------------------------

std::string Engine::takeName(const std::string& name, std::string_view suffix) {
    // Names are built in buffers handed back through recycleName(), so frequent copying need not
    // allocate a string each time. A name "Crate" with suffix "(Clone)" becomes "Crate(Clone)"
    // either way.
    if (spareNames_.empty()) {
        std::string fresh;
        fresh.reserve(name.size() + suffix.size());
        return fresh.append(name).append(suffix);
    }
    std::string kept = std::move(spareNames_.back());
    spareNames_.pop_back();
    kept.assign(name).append(suffix);
    return kept;
}

void Engine::recycleName(std::string& name) {
    constexpr size_t kKept = 4096;
    // A string no larger than an empty one's built-in room owns no heap buffer worth keeping. The
    // count limit bounds the memory held; beyond it the name is left to its owner.
    if (name.capacity() > std::string().capacity() && spareNames_.size() < kKept)
        spareNames_.push_back(std::move(name));
}

// Builds the copy outside the scene and runs no hooks. On the way it records which original became
// which copy in copyRemap_ and copyPairs_, which instantiate() clears before and uses after the
// recursion. The root's parent_ is left to the caller.
std::unique_ptr<SceneObject> Engine::cloneTree(const SceneObject& src, std::string name) {
    RefRemap& remap = copyRemap_;
    auto& pairs = copyPairs_;
    auto copy = std::make_unique<SceneObject>(*this, std::move(name));
    ++objectsMade_;
    copy->tag_ = src.tag_;
    copy->activeSelf_ = src.activeSelf_;
    copy->localPosition_ = src.localPosition_;
    copy->localRotation_ = src.localRotation_;
    copy->localScale_ = src.localScale_;
    remap.objects[&src] = copy.get();
    for (auto& c : src.components_) {
        if (c->removed_) continue;
        const Component& component = *c;
        const TypeInfo* t = c->type_ ? c->type_ : session_.types().find(typeid(component));
        // A component that cannot be copied is left out with an error line; the rest of the tree
        // is still copied.
        if (!t || !t->clone) {
            log::error("cannot copy " + describe(*c) + ": its type is not registered");
            continue;
        }
        auto cc = t->clone(*c);
        // instantiate() reads the field list through this pointer when it remaps references, so it
        // must be set on every copied component.
        cc->type_ = t;
        cc->object_ = copy.get();
        remap.components[c.get()] = cc.get();
        pairs.emplace_back(cc.get(), c.get());
        copy->components_.push_back(std::move(cc));
    }
    for (auto& ch : src.children_) {
        if (ch->removed_) continue;
        // Children keep their names without a suffix, so a path below the root is the same in the
        // copy as in the original.
        auto cc = cloneTree(*ch, takeName(ch->name_));
        cc->parent_ = copy.get();
        copy->children_.push_back(std::move(cc));
    }
    return copy;
}

SceneObject& Engine::instantiate(const SceneObject& original, SceneObject* parent) {
    return instantiate(original, original.position(), original.rotation(), parent);
}

SceneObject& Engine::instantiate(const SceneObject& original, const Vec3& position,
                                 const Quat& rotation, SceneObject* parent) {
    // The count goes up before the test, so exactly the budgeted number of copies passes and the
    // next one throws, before anything is built or added to the scene.
    if (++copiesThisFrame_ > budget::kCopiesPerFrame)
        throw SceneError("more than " + std::to_string(budget::kCopiesPerFrame) +
                         " copies in one frame (a scene budget): '" + original.name_ +
                         "' is not copied");
    for (const auto& check : copyChecks_) check(original);
    // The remap and pair lists keep their room; a copy made by a creation step of this one
    // comes after they are cleared.
    copyRemap_.objects.clear();
    copyRemap_.components.clear();
    copyPairs_.clear();
    auto copy = cloneTree(original, takeName(original.name_, "(Clone)"));
    // Remapping waits until the whole tree is copied: a component on the root may refer to a
    // child, and that child's entry exists only once the recursion has reached it.
    for (auto& [cc, src] : copyPairs_)
        for (const FieldInfo& f : cc->type_->fields)
            if (f.remap) f.remap(*cc, copyRemap_);
    copyRemap_.objects.clear();
    copyRemap_.components.clear();
    copyPairs_.clear();

    SceneObject& o = *copy;
    ++structureVersion_;
    o.parent_ = parent;
    if (parent) {
        parent->children_.push_back(std::move(copy));
        parent->noteSubtreeChange();
    } else {
        addRoot(std::move(copy));
    }
    // The pose is set before showSubtree() below, so the creation steps already see the object
    // where it was asked for.
    o.setPosition(position);
    o.setRotation(rotation);

    // Attach the whole tree, then run its steps if it is active.
    attachCopy(o);
    // cloneTree() does not copy activeInHierarchy_, so showSubtree() sees a change from inactive
    // to active. A template with activeSelf_ false gives a hidden copy whose creation steps wait
    // until it is shown.
    if (!building_ && o.activeSelf_ && (!parent || parent->activeInHierarchy_)) showSubtree(o);
    return o;
}

// Copied components did not pass through attachComponent(), so their steppers are registered here.
// The whole tree is in the scene before its first hook, so a component that a hook adds anywhere
// in it is attached fully.
void Engine::attachCopy(SceneObject& x) {
    x.inScene_ = true;
    for (auto& c : x.components_) addStepper(*c);
    for (auto& ch : x.children_) attachCopy(*ch);
}

// --- Removal -------------------------------------------------------------------------------

void Engine::destroy(SceneObject& o, double delay) {
    if (o.removed_) return;
    o.removalPending_ = true;
    // Only queues the removal; the object keeps working until then. The due moment is in scaled
    // time: at time 12.0 a delay of 2.5 gives 14.5, and a negative delay counts as zero.
    removals_.push_back({time_.time + std::max(0.0, delay), o.ref(), {}});
}

void Engine::destroy(Component& c, double delay) {
    if (c.removed_) return;
    c.removalPending_ = true;
    removals_.push_back({time_.time + std::max(0.0, delay), {}, c.ref()});
}

// The component is closed down in order: hidden, routines and delayed calls ended, then its
// removal step while it still counts as present. Its memory and its slot in the object's list
// stay, so loops over components test removed_.
void Engine::removeComponentNow(Component& c) {
    if (c.removed_) return;
    hideComponent(c);
    // Passing true ends async routines too, which hiding alone leaves running.
    stopAllRoutines(c, true);
    cancelDelayedCalls(c, std::nullopt);
    guarded(c, "removal step", [&] { c.onRemove(); });
    ++structureVersion_;
    c.removed_ = true;
    c.live_ = false;
    c.object_->noteSubtreeChange();
    steppersDirty_ = true;
    // Systems are told last, when the flags already say removed but the component is still
    // allocated and can be read.
    eachSystem([&](System& s) { s.componentRemoved(c); });
}

// Runs the removal of a subtree: on-disable steps of the whole subtree first, then the
// removal steps; the objects stay allocated until freeRetired().
void Engine::retire(SceneObject& o) {
    retireHide(o);
    retireRemove(o);
    // Where it hangs, for freeRetired: only those lists are cut, not the whole scene walked.
    retiredAt_.push_back(o.parent_);
    if (!o.parent_) retiredRoots_.push_back(&o);
}

// Unlike hideSubtree(), this enters inactive objects too, keeps the object active during its own
// on-disable steps, and leaves the routines to removeComponentNow().
void Engine::retireHide(SceneObject& x) {
    for (size_t i = 0; i < x.components_.size(); ++i) {
        Component& c = *x.components_[i];
        if (c.removed_) continue;
        hideComponent(c);
    }
    x.activeInHierarchy_ = false;
    ++structureVersion_;
    for (auto& c : x.components_) c->refreshLive();
    for (size_t i = 0; i < x.children_.size(); ++i) retireHide(*x.children_[i]);
}

void Engine::retireRemove(SceneObject& x) {
    for (size_t i = 0; i < x.components_.size(); ++i) removeComponentNow(*x.components_[i]);
    x.removed_ = true;
    if (x.parent_) x.parent_->noteSubtreeChange();
    for (size_t i = 0; i < x.children_.size(); ++i) retireRemove(*x.children_[i]);
    // Called after the recursion, so systems hear of the children before their parent.
    eachSystem([&](System& s) { s.objectRemoved(x); });
}

// Frees every retired object: first every pointer to their components is dropped, then each
// retired subtree is cut out of its parent's list (or the roots) in one pass per list.
// A retired object's own children go with it, so only the lists the retired subtrees hang in
// are cut: the roots (by address, without visiting the others) and the live parents' lists.
void Engine::freeRetired() {
    // liveWithTag() keeps raw pointers; the new version makes its lists refill rather than hand
    // out objects freed below.
    ++structureVersion_;
    compactStepLists();
    // Which lists to cut is read while every retired object is still allocated: cutting a
    // list frees its removed children, and a retired parent may hang in a list cut before it.
    retiredAt_.erase(std::remove_if(retiredAt_.begin(), retiredAt_.end(),
                                    [](const SceneObject* p) { return !p || p->removed_; }),
                     retiredAt_.end());
    // Say a wheel is retired and then the car it hangs on, a root. Both entries were dropped
    // above, the car as removed and the root's as null; erasing the car from roots_ frees the
    // wheel with it.
    std::sort(retiredAt_.begin(), retiredAt_.end());
    // A live parent that lost three children is listed three times; after this its list is cut
    // once.
    retiredAt_.erase(std::unique(retiredAt_.begin(), retiredAt_.end()), retiredAt_.end());
    for (SceneObject* parent : retiredAt_) pruneRetired(*parent);
    if (!retiredRoots_.empty()) {
        std::sort(retiredRoots_.begin(), retiredRoots_.end());
        roots_.erase(std::remove_if(roots_.begin(), roots_.end(),
                                    [&](const std::unique_ptr<SceneObject>& r) {
                                        return std::binary_search(retiredRoots_.begin(),
                                                                  retiredRoots_.end(), r.get());
                                    }),
                     roots_.end());
    }
    retiredRoots_.clear();
    retiredAt_.clear();
}

void Engine::pruneRetired(SceneObject& x) {
    x.children_.erase(std::remove_if(x.children_.begin(), x.children_.end(), isRemoved),
                      x.children_.end());
}

// --- Pose watches ---------------------------------------------------------------------------

namespace {
// Hits kept for a reader that does not come for them (a physics world at time scale 0).
constexpr size_t kMaxPoseWatchHits = 1 << 16;
}  // namespace

size_t Engine::addPoseWatchReader() {
    // Readers hold absolute hit numbers: the hit at index i has number poseWatchBase_ + i. With
    // base 100 and 20 hits kept, a new reader starts at 120 and so gets only later hits.
    poseWatchReaders_.push_back(poseWatchBase_ + poseWatchHits_.size());
    return poseWatchReaders_.size() - 1;
}

void Engine::poseWatchHit(SceneObject& o) {
    if (poseWatchReaders_.empty()) return;
    // At 65536 hits the older 32768 go at once, so the costly erase at the front is rare. Moving
    // the base up by the same amount keeps the absolute numbers true.
    if (poseWatchHits_.size() >= kMaxPoseWatchHits) {
        // The slowest reader will be told it fell behind.
        const size_t drop = poseWatchHits_.size() / 2;
        poseWatchHits_.erase(poseWatchHits_.begin(),
                             poseWatchHits_.begin() + static_cast<std::ptrdiff_t>(drop));
        poseWatchBase_ += drop;
    }
    poseWatchHits_.push_back(o.ref());
}

// Fills out with what this reader has not taken yet and moves it to the end. False means some of
// its hits were dropped: with base 32768 and next 30000 it gets all that is kept, but 2768 are
// lost. An unknown reader index throws.
bool Engine::takePoseWatchHits(size_t reader, std::vector<Ref<SceneObject>>& out) {
    out.clear();
    uint64_t& next = poseWatchReaders_.at(reader);
    const bool complete = next >= poseWatchBase_;
    const size_t from = complete ? static_cast<size_t>(next - poseWatchBase_) : 0;
    out.assign(poseWatchHits_.begin() + static_cast<std::ptrdiff_t>(from), poseWatchHits_.end());
    next = poseWatchBase_ + poseWatchHits_.size();
    // Hits every reader has taken go.
    const uint64_t least = *std::min_element(poseWatchReaders_.begin(), poseWatchReaders_.end());
    // With base 100 and readers at 150 and 120, the first 20 hits are erased and the base becomes
    // 120. One slow reader therefore holds the list for all.
    if (least > poseWatchBase_) {
        poseWatchHits_.erase(
            poseWatchHits_.begin(),
            poseWatchHits_.begin() + static_cast<std::ptrdiff_t>(least - poseWatchBase_));
        poseWatchBase_ = least;
    }
    return complete;
}

// --- Finding -------------------------------------------------------------------------------

size_t Engine::liveObjectCount() const {
    size_t n = 0;
    forEachObject([&](SceneObject&) { ++n; });
    return n;
}

SceneObject* Engine::find(std::string_view name) const {
    SceneObject* found = nullptr;
    forEachActiveObject([&](SceneObject& o) {
        // Returning true ends the walk, so the first match in walk order wins when names repeat.
        if (o.name_ != name) return false;
        found = &o;
        return true;
    });
    return found;
}

SceneObject* Engine::findPath(std::string_view path) const {
    // "Car/Body/Door" splits into the root name "Car" and the rest "Body/Door". Without a slash
    // the whole path is the root name.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->removed_ || r->name_ != first) continue;
        if (slash == std::string_view::npos) return r.get();
        // Roots may share a name, so a failed search below one goes on with the next. Unlike
        // find(), no root is passed over for being inactive.
        if (SceneObject* o = r->find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

SceneObject* Engine::findWithTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    forEachActiveObject([&](SceneObject& o) {
        if (o.tag_ != tag) return false;
        found = &o;
        return true;
    });
    return found;
}

// Returns the cached list itself, refilled by the first call after a structure change. A loop over
// it must not call this again for the same tag after changing the scene, as the list would change
// under it.
const std::vector<SceneObject*>& Engine::liveWithTag(std::string_view tag) const {
    TagCache* cache = nullptr;
    for (TagCache& c : tagCaches_)
        if (c.tag == tag) cache = &c;
    if (!cache) {
        // The all-ones version stands for "not filled yet", so the test below fills a new entry at
        // once.
        tagCaches_.push_back({std::string(tag), ~uint64_t(0), {}});
        cache = &tagCaches_.back();
    }
    if (cache->version != structureVersion_) {
        cache->list.clear();
        forEachActiveObject([&](SceneObject& o) {
            if (o.tag_ == tag) cache->list.push_back(&o);
            return false;
        });
        cache->version = structureVersion_;
    }
    return cache->list;
}

// Walks the scene on each call and hands over a list of its own, which later calls do not alter.
std::vector<SceneObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    forEachActiveObject([&](SceneObject& o) {
        if (o.tag_ == tag) out.push_back(&o);
        return false;
    });
    return out;
}

}  // namespace engine
