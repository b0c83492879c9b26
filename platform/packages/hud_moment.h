// HudMoment: the HUD for the moment. While an object tagged `filmTag` is shown (a cutscene's
// letterbox overlay, a finish shot) the `duringFilm` parts of the HUD draw nothing and take no
// touch; while one tagged `onFootTag` is shown (the walking character) the `onFoot` parts hold
// back the same way. It holds a part back by switching off the pictures, texts, buttons and
// touch controls in its subtree, and switches on again exactly those it switched off, so the
// parts keep the shown and hidden states that the game gives them (the component on a held
// control lets go of it, as on any hide), and their other components go on running (a timer
// keeps counting). A third moment: while `hud` (the driving HUD) is hidden, with no film and no
// walk, the `withHud` parts (HUD pieces kept apart from it, a navigation panel) hold back too,
// so nothing of the drive lingers once the game has put the HUD away (a level's finish).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

class HudMoment : public engine::Component {
  public:
    std::string filmTag = "Film";
    std::string onFootTag = "OnFoot";
    std::vector<engine::Ref<engine::SceneObject>> duringFilm;
    std::vector<engine::Ref<engine::SceneObject>> onFoot;
    engine::Ref<engine::SceneObject> hud;
    std::vector<engine::Ref<engine::SceneObject>> withHud;

    void onShow() override { apply(); }
    void onLateFrame() override { apply(); }
    void onHide() override { letGo(); }
    void onRemove() override { letGo(); }
    // Parts held back now (for tests and the layout check).
    bool holding(const engine::SceneObject& part) const;

  private:
    void apply();
    void hold(engine::SceneObject& part);
    void letGo();
    // The pictures, texts, buttons and touch controls in the parts' subtrees, gathered once
    // and kept while every part is the same object with the same subtreeStamp (it moves when
    // a component below is removed, before that is freed), so a frame reads flags, not types.
    bool gatheredFor(const std::vector<engine::Ref<engine::SceneObject>>& parts) const;
    void gather(const std::vector<engine::Ref<engine::SceneObject>>& parts);
    std::vector<engine::Ref<engine::SceneObject>> held_;
    std::vector<engine::Ref<engine::Component>> off_;  // what this switched off
    struct Gathered {
        engine::SceneObject* part;
        engine::Ref<engine::SceneObject> ref;
        uint64_t stamp;
    };
    std::vector<Gathered> gatheredParts_;
    std::vector<engine::Component*> gathered_;
    bool gatheredValid_ = false;
};
