// LevelSelection: the level-selection screen of the campaign (mode 1). Its start-up opens the
// button of every finished level (key "Level" + i); choosing a level stores it in the session's
// `LevelSelection::LevelNo`, which the campaign scene reads, applies the preset the player chose
// ("ModeChange": 1 drift, 2 simple; anything else leaves it), and loads the campaign scene after an
// advert sequence of 6 s of game time.
#pragma once

#include <vector>

#include "common/selections.h"
#include "platform/core/component.h"

class LevelSelection : public engine::Component {
  public:
    // The session's selection (common/selections.h): keeps its value across scene loads.
    static constexpr auto& LevelNo = selections::LevelSelection::LevelNo;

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
