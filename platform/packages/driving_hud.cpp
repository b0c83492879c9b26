/*
 * Refreshes the driving HUD and the engine sound by polling: the control mode and aids in
 * VehiclePhysics, the enabled vehicle's speed, the number of tagged objects shown, and the active
 * camera's heading. Each component reads what it needs and writes straight to the labels, objects
 * or audio sources it refers to, so none relies on another having run first. Only the counter's
 * peak and the engine note's cached pointers carry over between frames.
 */
#include "platform/packages/driving_hud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/mathf.h"
#include "platform/packages/vehicle_controller.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"

namespace {
// Skips a null object and one whose own flag already matches, so calling it every frame costs no
// repeated setActive.
void show(engine::SceneObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}
}  // namespace

void MobileControlLayout::apply() {
    const bool wheel = followsControlMode && VehiclePhysics::mobileController() ==
                                                 VehiclePhysics::ControllerSteeringWheel;
    const bool tilt = VehiclePhysics::aids().tilt;
    for (auto& b : touchButtons) show(b.get(), !wheel && !tilt);
    show(steeringWheel.get(), wheel && !tilt);
}

void MobileControlChoice::apply() {
    const bool wheel =
        VehiclePhysics::mobileController() == VehiclePhysics::ControllerSteeringWheel;
    // An unset reference, or an object without a Button, is passed over.
    auto mark = [](engine::SceneObject* o, bool on) {
        if (engine::Button* b = o ? o->getComponent<engine::Button>() : nullptr)
            b->choice = on ? engine::ChoiceLook::On : engine::ChoiceLook::Off;
    };
    mark(wheelButton.get(), wheel);
    mark(touchButton.get(), !wheel);
}

void SpeedReadout::onFrame() {
    engine::TextLabel* l = label.get();
    if (!l) return;
    // The magnitude is rounded, so reversing at -12.6 reads 13. The 0 below is reached only when
    // no live controller is enabled.
    for (VehicleController* c : engine().liveComponents<VehicleController>())
        if (c->enabled()) {
            l->text = std::to_string(static_cast<int>(std::lround(std::fabs(c->speed()))));
            return;
        }
    l->text.assign(1, '0');  // not = "0": GCC 12 warns falsely on that (-Wrestrict)
}

void TagCounter::onFrame() {
    // With 8 once shown and 5 left, the label reads 3/8. The peak is raised before the
    // subtraction, so objects shown later cannot make the collected count negative.
    const int now = static_cast<int>(engine().liveWithTag(tag).size());
    total_ = std::max(total_, now);
    show(hideWhenNone.get(), total_ > 0);
    if (engine::TextLabel* l = label.get())
        l->text = std::to_string(total_ - now) + "/" + std::to_string(total_);
}

// Gives the fraction of the way through the first gear whose upper speed exceeds kmh. With the
// default gears, 45 lies between 30 and 60 and gives 0.5, while 60 already belongs to the next
// gear and gives 0. Past the last gear it stays at 1.
float EngineNote::revs(float kmh) const {
    float low = 0;
    for (float high : gearSpeeds) {
        if (kmh < high) return std::clamp((kmh - low) / std::max(high - low, 1.f), 0.f, 1.f);
        low = high;
    }
    return 1;
}

void EngineNote::onFrame() {
    // Looked up again only when components may have come or gone.
    if (const uint64_t v = engine().structureVersion(); v != seenVersion_) {
        // The cached pointers are raw, so they are kept only while this version stands still. The
        // initial all-ones value makes the first frame look them up.
        seenVersion_ = v;
        source_ = object().getComponent<engine::AudioSource>();
        car_ = object().getComponent<VehicleController>();
    }
    engine::AudioSource* src = source_;
    const VehicleController* car = car_;
    if (!src || !car) return;
    const float kmh = std::fabs(car->speed()), throttle = std::fabs(car->throttleInput());
    // For an empty list revs() would return 1 and hold the top pitch, so that case is set to 0
    // here.
    const float r = gearSpeeds.empty() ? 0.f : revs(kmh);
    // A gearless start still rises with the throttle.
    const float shown = kmh < 3 ? std::max(r, 0.35f * throttle) : r;
    src->pitch = idlePitch + (topPitch - idlePitch) * shown;
    const float load = volume * (0.65f + 0.35f * throttle);
    if (engine::AudioSource* idle = idleLayer.get()) {
        // At a standstill half the note is the idle's: the two together are as loud as the
        // load loop alone would be, so layering makes the note fuller, not louder.
        const float still = (1 - std::clamp(kmh / 25.f, 0.f, 1.f)) * (1 - throttle);
        idle->setVolume(load * 0.55f * still);
        src->setVolume(load * (1 - 0.5f * still));
    } else {
        src->setVolume(load);
    }
    if (engine::AudioSource* high = highLayer.get()) {
        // The layer is silent up to 0.6 and fully in at 0.95, eased at both ends: 0.775 gives t =
        // 0.5 and half its strength.
        const float t = std::clamp((shown - 0.6f) / 0.35f, 0.f, 1.f);
        high->setVolume(volume * 0.7f * t * t * (3 - 2 * t) * (0.5f + 0.5f * throttle));
        high->pitch = 0.8f + 0.45f * shown;
    }
}

void NavigationArrow::onFrame() {
    engine::Camera* cam = engine::Camera::active(engine());
    const engine::SceneObject* target = nullptr;
    if (cam) {
        const engine::Vec3 eye = cam->object().position();
        float best = std::numeric_limits<float>::max();
        for (const std::string& t : tags) {
            for (engine::SceneObject* o : engine().liveWithTag(t)) {
                const engine::Vec3 d = o->position() - eye;
                // Squared ground distance is enough for comparing, and height does not count.
                const float dist = d.x * d.x + d.z * d.z;
                if (dist < best) best = dist, target = o;
            }
            if (inTagOrder && target) break;
        }
    }
    // Done before the needle is checked, so the panel hides even without a needle, and also when
    // there is no active camera.
    show(content.get(), target != nullptr);
    engine::SceneObject* n = needle.get();
    if (!target || !n) return;
    const engine::Vec3 f = cam->object().forward(),
                       d = target->position() - cam->object().position();
    // Heading difference on the ground, + to the right (clockwise from above).
    const float ahead = engine::math::atan2(f.x, f.z), to = engine::math::atan2(d.x, d.z);
    // Wraps to the shorter way round: from 170 to -170 degrees is a turn of 20, not -340.
    const float turn =
        engine::math::deltaAngle(ahead * engine::math::kRad2Deg, to * engine::math::kRad2Deg);
    n->setLocalEulerAngles({0, 0, -turn});
}
