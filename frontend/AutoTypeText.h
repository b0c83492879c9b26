// AutoTypeText: types its own label's text letter by letter each time its object is shown,
// one letter every letterPause seconds of game time, with the letter sound as a one-shot on
// the object's audio source. Hiding the object shows the whole text at once and stops the
// typing. Letters are whole UTF-8 characters, never parts of one. The texts it keeps live in
// recycled room, so showing a panel in play allocates nothing once the scene has freed some.
#pragma once

#include <memory>
#include <string>

#include "platform/core/component.h"

namespace engine {
struct AudioClip;
}

class AutoTypeText : public engine::Component {
  public:
    float letterPause = 0.2f;
    std::shared_ptr<engine::AudioClip> sound;  // may be empty
    bool music = true;                         // set when typing starts; nothing reads it

    void onShow() override;
    void onHide() override;
    engine::Routine TypeText();

  private:
    engine::recycle::String word;  // the label's full text, taken at each showing
};
