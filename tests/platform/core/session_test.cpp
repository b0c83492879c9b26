// The session: what one run keeps is its own, and the session before it comes back whole.
#include "platform/core/session.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/render/material.h"
#include "platform/render/render_types.h"
#include "platform/store/prefs_store.h"
#include "support/fresh_session.h"

namespace engine {
namespace {

struct Picks {
    int level = 0;
};
constexpr PartValue<&Picks::level> kLevel{};

// Everything a run keeps, written in the current session.
void fill() {
    registerRenderTypes(Session::current().types());
    PrefsStore::SetInt("TotalCash", 700);
    AdService::ShowInterstitial();
    VehiclePhysics::SetBehavior(VehiclePhysics::BehaviorDrift);
    VehiclePhysics::mobileInput().throttle = true;
    auto material = std::make_shared<Material>();
    material->name = "Kept";
    MaterialLibrary::current().add(material);
    kLevel = 3;
    ++kLevel;
    Session::current().seedRandom(5);
}

struct Seen {
    bool types, cash, advert, drift, throttle, material;
    int level;
    bool operator==(const Seen&) const = default;
};

Seen seen() {
    return {Session::current().types().find("MeshRenderer") != nullptr,
            PrefsStore::HasKey("TotalCash"),
            AdService::interstitialCount() > 0,
            VehiclePhysics::behavior() == VehiclePhysics::BehaviorDrift,
            VehiclePhysics::mobileInput().throttle,
            MaterialLibrary::current().find("Kept") != nullptr,
            kLevel};
}

TEST(Session, ANewOneStartsEmptyAndTheOneBeforeComesBackWhole) {
    fill();
    const Seen filled{true, true, true, true, true, true, 4};
    ASSERT_EQ(seen(), filled);
    const float draw = [] {
        SeededRandom same(5);
        return same.value();
    }();
    {
        Session inner;
        EXPECT_EQ(&Session::current(), &inner);
        EXPECT_EQ(seen(), (Seen{false, false, false, false, false, false, 0}));
        fill();
        EXPECT_EQ(seen(), filled);
    }
    EXPECT_EQ(&Session::current(), &testsupport::session());
    EXPECT_EQ(seen(), filled);
    EXPECT_EQ(random().value(), draw) << "the outer session's source was not drawn from";
}

TEST(Session, OneThatEndsOutOfTurnLeavesTheChainWhole) {
    // Each test has a session of its own: nothing the test before filled is here.
    EXPECT_EQ(seen(), (Seen{false, false, false, false, false, false, 0}));
    Session& outer = Session::current();
    auto first = std::make_unique<Session>();
    auto second = std::make_unique<Session>();
    first.reset();  // the older one ends first
    EXPECT_EQ(&Session::current(), second.get());
    second.reset();
    EXPECT_EQ(&Session::current(), &outer);
}

TEST(Session, AnEngineRunsInTheSessionItWasMadeIn) {
    Session& outer = Session::current();
    auto e = std::make_unique<Engine>();
    EXPECT_EQ(&e->session(), &outer);
    EXPECT_EQ(outer.engine(), e.get());
    e->runFrames(3, 0.25);
    {
        Session inner;
        Engine other;  // its own session's engine; the outer one keeps its own
        EXPECT_EQ(inner.engine(), &other);
        EXPECT_EQ(outer.engine(), e.get());
    }
    AdService::ShowInterstitial();  // recorded with the time of the session's engine
    ASSERT_EQ(AdService::requests().size(), 1u);
    EXPECT_EQ(AdService::requests()[0].frame, e->time().frameCount);
    EXPECT_EQ(AdService::requests()[0].time, e->time().time);
    EXPECT_GT(AdService::requests()[0].time, 0);
    e.reset();
    EXPECT_EQ(outer.engine(), nullptr);
}

}  // namespace
}  // namespace engine
