// LevelSelectionM2: the level-selection screen of the checkpoint mode (mode 2). Its start-up opens
// the button of every finished level (key "LevelM2" + i); choosing a level stores it in the
// session's `LevelSelectionM2::LevelNo`, which the campaign scene reads, applies always the drift
// preset, and loads the campaign scene after an advert sequence of 6 s of game time.
#pragma once

#include <vector>

#include "common/selections.h"
#include "platform/core/component.h"

class LevelSelectionM2 : public engine::Component {
  public:
    // The session's selection (common/selections.h): keeps its value across scene loads.
    static constexpr auto& LevelNo = selections::LevelSelectionM2::LevelNo;

    // Element i opens once level i is finished; each carries an image, a button and a lock
    // marker as its child 1.
    std::vector<engine::Ref<engine::SceneObject>> LevelButton;
    engine::Ref<engine::SceneObject> Loading;

    void onStart() override;

    void selectlevel(int Level);
    void levelback();  // the main menu, 0.5 s later
    engine::Routine SceneLoading();
    engine::Routine wait();
};
