// Shared set-up for the campaign scene's tests: the registered types, a fresh store and
// process-wide selections, a build list with the real SampleScene file between stand-in
// scenes (Garage 0, SampleScene 1, Loading 1 2), and a frame loop that waits for a
// condition with a time limit.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace scenetest {

constexpr double kDt = 1.0 / 64;  // binary-exact frame time
constexpr int kSampleSceneIndex = 1;

std::filesystem::path sampleSceneFile();

// Registers the game's types with the running test's session (tests/support/fresh_session.h),
// which starts as a fresh start of the app does.
void registerGameTypes();
// A fresh session of one case's own, with the game's types: for a table whose cases each start
// as the app does. The case's engine is made after it (and goes before it).
struct CaseSession {
    CaseSession();
    engine::Session session;
};

std::vector<engine::BuildEntry> buildList();

// Runs frames until `done` holds (checked before each frame) or `limit` seconds of scaled
// time have passed; false on the time limit.
bool runUntil(engine::Engine& e, const std::function<bool()>& done, double limit);

// The object at a scene path, or throws naming the path.
engine::SceneObject& at(engine::Engine& e, const std::string& path);

}  // namespace scenetest
