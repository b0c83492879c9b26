#include "platform/packages/hud_moment.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/pointer_trigger.h"
#include "platform/ui/text_label.h"

namespace {

bool drawsOrTakesTouch(const engine::Component& c) {
    return dynamic_cast<const engine::Image*>(&c) || dynamic_cast<const engine::TextLabel*>(&c) ||
           dynamic_cast<const engine::Button*>(&c) ||
           dynamic_cast<const engine::PointerHandler*>(&c) ||
           dynamic_cast<const engine::PointerTrigger*>(&c);
}

bool anyShown(engine::Engine& e, const std::string& tag) {
    return !tag.empty() && !e.liveWithTag(tag).empty();
}

}  // namespace

bool HudMoment::holding(const engine::SceneObject& part) const {
    return std::any_of(held_.begin(), held_.end(), [&](const auto& r) { return r.get() == &part; });
}

void HudMoment::hold(engine::SceneObject& part) {
    if (!holding(part)) held_.push_back(part.ref());
    // The subtree as it is now, for a frame whose switch-offs changed it (see apply).
    auto visit = [&](auto& self, engine::SceneObject& o) -> void {
        for (const auto& c : o.components()) {
            if (!c->enabled() || c->removalPending() || !drawsOrTakesTouch(*c)) continue;
            c->setEnabled(false);
            off_.push_back(c->ref());
        }
        for (size_t i = 0; i < o.childCount(); ++i) self(self, *o.child(i));
    };
    visit(visit, part);
}

bool HudMoment::gatheredFor(const std::vector<engine::Ref<engine::SceneObject>>& parts) const {
    if (!gatheredValid_ || parts.size() != gatheredParts_.size()) return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Gathered& g = gatheredParts_[i];
        if (parts[i].get() != g.part) return false;
        if (g.part && (g.ref.get() != g.part || g.part->subtreeStamp() != g.stamp)) return false;
    }
    return true;
}

void HudMoment::gather(const std::vector<engine::Ref<engine::SceneObject>>& parts) {
    gatheredParts_.clear();
    gathered_.clear();
    auto visit = [&](auto& self, engine::SceneObject& o) -> void {
        // A removed component is freed with no further stamp; the others only after one.
        for (const auto& c : o.components())
            if (!c->removed() && drawsOrTakesTouch(*c)) gathered_.push_back(c.get());
        for (size_t i = 0; i < o.childCount(); ++i) self(self, *o.child(i));
    };
    for (const auto& p : parts) {
        engine::SceneObject* o = p.get();
        gatheredParts_.push_back(
            {o, o ? o->ref() : engine::Ref<engine::SceneObject>(), o ? o->subtreeStamp() : 0});
        if (o) visit(visit, *o);
    }
    gatheredValid_ = true;
}

void HudMoment::letGo() {
    for (auto& r : off_)
        if (engine::Component* c = r.get()) c->setEnabled(true);
    off_.clear();
    held_.clear();
}

void HudMoment::apply() {
    const bool film = anyShown(engine(), filmTag);
    const bool walking = !film && anyShown(engine(), onFootTag);
    const engine::SceneObject* driving = hud.get();
    const bool hudAway = !film && !walking && driving && !driving->activeInHierarchy();
    if (!film && !walking && !hudAway) {
        if (!off_.empty() || !held_.empty()) letGo();
        return;
    }
    const auto& parts = film ? duringFilm : walking ? onFoot : withHud;
    // A part held for the other moment and not for this one comes back.
    const bool stale = std::any_of(held_.begin(), held_.end(), [&](const auto& h) {
        return std::none_of(parts.begin(), parts.end(),
                            [&](const auto& p) { return p.get() == h.get(); });
    });
    if (stale) letGo();
    if (!gatheredFor(parts)) gather(parts);
    for (const auto& p : parts)
        if (engine::SceneObject* o = p.get(); o && !holding(*o)) held_.push_back(o->ref());
    // Every frame: parts shown meanwhile (a steering layout's wheel) are held back as well. A
    // step run by a switch-off that changes a part's subtree ends the kept list's use: the
    // rest is walked as it is now.
    for (engine::Component* c : gathered_) {
        if (!c->enabled() || c->removalPending()) continue;
        c->setEnabled(false);
        off_.push_back(c->ref());
        if (!gatheredFor(parts)) {
            gatheredValid_ = false;
            for (const auto& p : parts)
                if (engine::SceneObject* o = p.get()) hold(*o);
            return;
        }
    }
}
