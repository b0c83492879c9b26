// ButtonClickSound: every button under this component's object plays the click when pressed.
//
// At start-up it listens to each Button in its subtree (hidden ones included) whose own click
// list does not already play `source`; a click then plays the source's clip once as a
// one-shot, so the source's volume (a sound switch) still governs it.
#pragma once

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {

class ButtonClickSound : public Component {
  public:
    Ref<AudioSource> source;

    void onStart() override;

  private:
    bool listening_ = false;
};

}  // namespace engine
