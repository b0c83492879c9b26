// Shared fixture of the front-end tests: every type registered, an empty in-memory store,
// cleared advert records and package settings, the cross-scene selections at 0, the web
// opener disabled, and a build list whose scenes are stubs ("Garage", "MainMenu",
// "SampleScene", "CS_StartMenu", "Mainmanu") unless a test gives one a builder.
// Timed sequences are read as one table of (seconds after an origin, what happened).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace fronttest {

inline constexpr double kDt = 1.0 / 64;  // binary-exact frame time

struct Event {
    double t;
    std::string what;
    friend bool operator==(const Event&, const Event&) = default;
};
inline std::ostream& operator<<(std::ostream& os, const Event& ev) {
    return os << "{" << ev.t << ", " << ev.what << "}";
}
using Timeline = std::vector<Event>;

class FrontendTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void frame() { e.frame(kDt); }
    void run(double seconds) { e.runFor(seconds, kDt); }
    double now() const { return e.time().time; }

    // Makes the named build-list scene run `build` when it loads.
    void sceneBuilder(const std::string& name, std::function<void(engine::Engine&)> build);
    // Advert requests ("ad HideAllBanners") and scene switches ("load MainMenu") at or after
    // `origin`, in order, timed from it.
    Timeline timeline(double origin) const;
    std::vector<std::string> loads() const;  // names of every scene switch so far
    // The store as key=value lines, for "nothing was written" checks.
    std::map<std::string, int> store() const;
    // Error lines written so far.
    std::vector<std::string> errors() const;

    engine::Engine e;
    std::unique_ptr<engine::log::Capture> logs;

  private:
    std::map<std::string, std::function<void(engine::Engine&)>> builders_;
};

// A child object of `parent` (a root when null), shown or hidden.
engine::SceneObject& make(engine::Engine& e, const std::string& name,
                          engine::SceneObject* parent = nullptr, bool active = true);
std::string text(const engine::SceneObject& o);  // its TextLabel's text

}  // namespace fronttest
