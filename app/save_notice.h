// SaveNotice: tells the player on screen, in every scene, when their progress is not being
// saved (the save cannot be read or written, another game holds it), and why.
//
// A system of the game's engine: after each frame it asks the store (StoreBackend::notSaving)
// and, the first time the answer is not empty, puts up a bar along the bottom of the screen
// (a root object of its own, kept across scene loads and drawn above every other interface;
// taps go through it).
// The bar follows the store: it goes when saving works again and comes back if it stops. A
// game whose store saves, or was never meant to, gets no object at all.
#pragma once

#include <string>

#include "platform/core/engine.h"

namespace app {

class SaveNotice : public engine::System {
  public:
    explicit SaveNotice(engine::Engine& engine) : engine_(engine) {}
    void frameEnd(engine::Engine& engine) override;

    static constexpr const char* kRootName = "SaveNotice";

  private:
    void build();
    engine::Engine& engine_;
    engine::Ref<engine::SceneObject> root_;
    std::string shown_;  // the reason on the bar; empty while hidden
};

}  // namespace app
