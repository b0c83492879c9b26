#include "arcade/LaneRemoveAfterDistance.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_error.h"

namespace LaneRun {

using engine::SceneObject;

// The removal components of one engine that found their camera, in a heap per camera keyed
// by the camera x at which each falls due (its object's x plus its distance, in doubles; the
// float comparison of the per-frame rule decides, so a key is only where to look).
class DistanceQueue : public engine::System {
  public:
    explicit DistanceQueue(engine::Engine& e) : reader_(e.addPoseWatchReader()) {
        due_.reserve(64);
    }

    void add(LaneRemoveAfterDistance& c) {
        static uint64_t started = 0;  // main thread only
        c.queued_ = true;
        c.order_ = ++started;
        place(c);
    }

    // A (new) place in the queue at its object's x now; older entries of it go stale.
    void place(LaneRemoveAfterDistance& c) {
        SceneObject* cam = c.cameraObject.get();
        if (!cam) return;  // the camera went: the lane that had it reports it
        Lane& lane = laneOf(*cam);
        const SceneObject& o = c.object();
        ++c.place_;
        lane.heap.push_back({static_cast<double>(o.position().x) + c.distance, c.order_, c.place_,
                             c.ref<LaneRemoveAfterDistance>()});
        std::push_heap(lane.heap.begin(), lane.heap.end(), Later{});
        if (++lane.pushes > 2 * lane.heap.size() + 1024) prune(lane);
        c.object().watchPose();
    }

    void frameSteps(engine::Engine& e) override {
        // By index: placing a component whose camera field was changed makes a new lane (a
        // deque keeps the others where they are).
        if (!e.takePoseWatchHits(reader_, hits_))
            for (size_t i = 0; i < lanes_.size(); ++i) replaceAll(lanes_[i]);
        for (const auto& hit : hits_)
            if (SceneObject* o = hit.get()) replaceUnder(*o);
        hits_.clear();
        for (size_t i = 0; i < lanes_.size(); ++i) check(e, lanes_[i]);
        // A camera gone with all its components (a scene switch): its lane goes too.
        std::erase_if(lanes_, [](const Lane& lane) {
            return !lane.camera && std::none_of(lane.heap.begin(), lane.heap.end(), current);
        });
    }

  private:
    struct Entry {
        double key;
        uint64_t order;
        uint32_t place;
        engine::Ref<LaneRemoveAfterDistance> component;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const { return a.key > b.key; }
    };
    struct Lane {
        engine::Ref<SceneObject> camera;
        const SceneObject* cameraAt = nullptr;  // to tell lanes apart while the camera lives
        std::vector<Entry> heap;
        size_t pushes = 0;  // since the last pruning
    };

    Lane& laneOf(SceneObject& cam) {
        for (Lane& lane : lanes_)
            if (lane.cameraAt == &cam && lane.camera.get() == &cam) return lane;
        Lane& lane = lanes_.emplace_back();
        lane.camera = cam.ref();
        lane.cameraAt = &cam;
        lane.heap.reserve(1024);
        return lane;
    }

    static bool current(const Entry& en) {
        const LaneRemoveAfterDistance* c = en.component.get();
        return c && !c->removed() && c->queued_ && c->place_ == en.place;
    }
    static bool live(const LaneRemoveAfterDistance& c) {
        return c.started() && c.enabled() && !c.removed() && c.object().activeInHierarchy();
    }

    // Drops stale entries (objects that moved, went or were hidden).
    void prune(Lane& lane) {
        std::erase_if(lane.heap, [](const Entry& en) { return !current(en); });
        std::make_heap(lane.heap.begin(), lane.heap.end(), Later{});
        lane.pushes = 0;
    }

    void replaceAll(Lane& lane) {
        scratch_.clear();
        for (const Entry& en : lane.heap)
            if (current(en)) scratch_.push_back(en.component.get());
        for (LaneRemoveAfterDistance* c : scratch_) place(*c);
        scratch_.clear();
    }

    void replaceUnder(SceneObject& o) {
        for (const auto& comp : o.components())
            if (auto* c = dynamic_cast<LaneRemoveAfterDistance*>(comp.get()))
                if (c->queued_ && !c->removed()) place(*c);
        for (const auto& child : o.children()) replaceUnder(*child);
    }

    void check(engine::Engine& e, Lane& lane) {
        const SceneObject* cam = lane.camera.get();
        if (!cam) {
            reportNoCamera(lane);
            return;
        }
        const float camX = cam->position().x;
        // A due object's x + distance is below camX but for rounding: look a little beyond.
        const double limit = camX + 1e-3 + std::fabs(static_cast<double>(camX)) * 1e-6;
        while (!lane.heap.empty() && lane.heap.front().key <= limit) {
            std::pop_heap(lane.heap.begin(), lane.heap.end(), Later{});
            due_.push_back(std::move(lane.heap.back()));
            lane.heap.pop_back();
        }
        if (due_.empty()) return;
        // In the order the components started, as their own steps would have run.
        std::sort(due_.begin(), due_.end(),
                  [](const Entry& a, const Entry& b) { return a.order < b.order; });
        for (Entry& en : due_) {
            if (!current(en)) continue;
            LaneRemoveAfterDistance& c = *en.component.get();
            if (!live(c)) {
                ++c.place_;  // hidden or disabled: placed again when shown
                continue;
            }
            SceneObject& o = c.object();
            if (o.position().x < camX - c.distance) {
                c.queued_ = false;
                if (!o.removalPending()) e.destroy(o);
            } else {
                place(c);  // not yet (a rounding, or its distance grew)
            }
        }
        due_.clear();
    }

    // As the component's own step does when its camera is missing.
    void reportNoCamera(Lane& lane) {
        std::string why;
        try {
            engine::need(lane.camera, "cameraObject");
        } catch (const std::exception& ex) {
            why = ex.what();
        }
        for (const Entry& en : lane.heap)
            if (current(en) && live(*en.component.get()))
                engine::log::error("frame step of LaneRemoveAfterDistance on '" +
                                   en.component->object().path() + "' failed: " + why);
    }

    size_t reader_;
    std::deque<Lane> lanes_;
    std::vector<Entry> due_;
    std::vector<engine::Ref<SceneObject>> hits_;
    std::vector<LaneRemoveAfterDistance*> scratch_;
};

void LaneRemoveAfterDistance::onStart() {
    thisTransform = object().ref();
    if (engine::SceneObject* cam = engine().findWithTag("MainCamera")) cameraObject = cam->ref();
    if (cameraObject) engine().service<DistanceQueue>().add(*this);
}

void LaneRemoveAfterDistance::onShow() {
    if (queued_) engine().service<DistanceQueue>().place(*this);
}

void LaneRemoveAfterDistance::onFrame() {
    if (queued_) {
        Component::onFrame();  // the queue checks it: off the per-frame list
        return;
    }
    const float camX = engine::need(cameraObject, "cameraObject").position().x;
    if (object().position().x < camX - distance && !object().removalPending())
        engine().destroy(object());
}

}  // namespace LaneRun
