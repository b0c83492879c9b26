#include "support/fresh_session.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/session.h"
#include "platform/packages/ad_service.h"
#include "platform/packages/vehicle_physics.h"
#include "platform/store/prefs_store.h"

namespace testsupport {

namespace {

std::unique_ptr<engine::Session> gSession;

// gtest reports a test's start before it makes the fixture, and its end after the fixture is
// gone: the session spans the whole test, fixture included.
class FreshSession : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        gSession = std::make_unique<engine::Session>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { gSession.reset(); }
};

[[maybe_unused]] const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSession);
    return true;
}();

}  // namespace

engine::Session& session() {
    return gSession ? *gSession : engine::Session::current();
}

void freshCase() {
    engine::PrefsStore::use(nullptr);
    AdService::reset();
    VehiclePhysics::SetBehavior(VehiclePhysics::BehaviorSimple);
    VehiclePhysics::SetMobileController(VehiclePhysics::ControllerTouchButtons);
    VehiclePhysics::mobileInput() = {};
}

}  // namespace testsupport
