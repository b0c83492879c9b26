// FreeDrive: the test-drive scene's session, on the player's car.
//
// - Pause() stops game time (time scale 0), hides the HUD and shows the pause panel;
//   Resume() undoes that; Restart() reloads the scene and Leave() loads `menuScene`, both at
//   time scale 1. (Escape reaches Pause and Resume through the scene's menu navigation.)
// - The best drift total: whenever the car's DriftManager banks a total above the stored best
//   (key "FreeDriveBest", a whole number), the store and `bestText` ("Best: 000") follow.
// - A collision harder than `hardHit` (impulse, N·s) jolts the follow camera off its line
//   (its smoothing brings it back) by up to three times `shakeDistance`, and runs the car's
//   camshake so the body's motion smoothing settles after the knock.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class SceneObject;
class TextLabel;
}  // namespace engine
class DriftManager;
class camshake;

class FreeDrive : public engine::Component {
  public:
    engine::Ref<DriftManager> drift;
    engine::Ref<engine::TextLabel> bestText;
    engine::Ref<engine::SceneObject> hud;
    engine::Ref<engine::SceneObject> pausePanel;
    engine::Ref<engine::SceneObject> followCamera;
    engine::Ref<camshake> shake;
    float hardHit = 3000;
    float shakeDistance = 0.5f;
    std::string menuScene = "Mainmanu";

    void Pause();
    void Resume();
    void Restart();
    void Leave();

    int best() const { return best_; }
    int hardHits() const { return hardHits_; }
    bool paused() const { return paused_; }

    void onStart() override;
    void onFrame() override;
    void onCollisionStart(const engine::Collision& collision) override;

  private:
    void showBest();

    int best_ = 0;
    int hardHits_ = 0;
    bool paused_ = false;
};
