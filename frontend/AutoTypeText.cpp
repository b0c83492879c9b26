/*
 * Types a label's text out in steps of one character. Showing moves the full text from the label
 * into word and empties the label; the routine appends from its own copy of word, and hiding
 * writes word back over whatever has been typed. The label is looked up afresh at each use, and a
 * missing one throws.
 */
#include "frontend/AutoTypeText.h"

#include "platform/audio/audio_source.h"
#include "platform/core/scene_error.h"
#include "platform/ui/text_label.h"

namespace {

engine::TextLabel& ownLabel(const engine::Component& c) {
    auto* label = c.getComponent<engine::TextLabel>();
    if (!label) throw engine::SceneError("object '" + c.object().path() + "' has no TextLabel");
    return *label;
}

// Length in bytes of the UTF-8 character that starts at text[at]; a stray byte counts as one.
size_t characterLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t n = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 1;
    // A character cut off by the end of the text is taken byte by byte: a lead byte 0xE2 in last
    // place gives n = 3, which runs past the end, so 1 is returned.
    if (at + n > text.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace

void AutoTypeText::onShow() {
    engine::TextLabel& label = ownLabel(*this);
    // The text has to be saved before the clear below, since word is then its only copy.
    word.assign(label.text.data(), label.text.size());
    label.text.clear();
    startRoutine("TypeText");
}

void AutoTypeText::onHide() {
    ownLabel(*this).text.assign(word.data(), word.size());
}

engine::Routine AutoTypeText::TypeText() {
    music = true;
    const engine::recycle::String full =
        word;  // a later showing takes a new text; this run keeps its own
    // characterLength returns at least 1, so the loop always moves on; an empty text ends it at
    // once without a sound.
    for (size_t at = 0; at < full.size();) {
        const size_t n = characterLength(full, at);
        ownLabel(*this).text.append(full.data() + at, n);
        at += n;
        if (sound) {
            auto* source = getComponent<engine::AudioSource>();
            if (!source)
                throw engine::SceneError("field 'sound': object '" + object().path() +
                                         "' has no AudioSource");
            source->playOneShot(sound);
        }
        co_await engine::WaitSeconds{letterPause};
    }
}
