// Input: named axes and buttons, keys and the primary pointer, as the game reads them.
//
// A backend (window events) or a script (tests, the scenario runner) feeds key and pointer
// events with press()/release()/pointerDown()/pointerMove()/pointerUp(). Events are queued and
// sampled once per frame, at frame start: a key "went down" only in the frame that sampled its
// press, and a press and release between two frames still count as a tap (down and up in the
// same frame). Reads between frames see the flags of the last frame.
//
// Axes:
// - Keyboard entries smooth per frame with the real frame time (time scale has no effect):
//   a positive key alone moves toward 1 by sensitivity*dt (snapping from below 0 to 0 first),
//   a negative key alone mirrors that, neither or both return toward 0 by gravity*dt without
//   overshoot; |value| below the dead zone reads 0. getAxisRaw gives -1/0/1 from the keys.
// - Raw entries (gamepad-like) take a fed value with their dead zone and no smoothing.
// - Virtual axes (on-screen controls, scripted drivers) are set by the game.
// All entries of one name combine as "largest magnitude wins". An axis override, set by a
// script, replaces every entry of that name until cleared.
//
// Pointers: the left mouse button (a scripted pointer is the mouse too) and every finger on a
// touch screen, each with its id, position and phase, sampled per frame like the keys (a
// finger down and up between two frames reads as both). The interface routes every pointer
// on its own (EventSystem), so a held pedal stays held while another finger taps. The
// primary pointer, for code that reads one, is the left mouse button or the first finger
// down while no other finger is the primary one; fingers already held never take over when
// it lifts. It is key Mouse0 for the button bindings, so a tap counts as "Fire1". Positions
// are pixels, origin bottom-left.
#pragma once

#include <bitset>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/recycler.h"
#include "platform/core/types.h"

namespace engine {

enum class Key {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    KeypadEnter,
    Escape,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Mouse0,
    Mouse1,
    Mouse2,
    Pad0,
    Pad1,
    Pad2,
    Pad3,
    Count
};

// "space", "left shift", "a", "mouse 0", "joystick button 0", ... (case-insensitive);
// Key::None when unknown.
Key keyFromName(std::string_view name);
const char* keyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One pointer as the last sample left it. `down`: touching now; `wentDown`/`wentUp`: in this
// frame (both for a tap between two frames).
struct Pointer {
    int id = 0;  // Input::kMouseId for the mouse, the backend's finger number otherwise
    Vec2 position{0, 0};
    bool down = false;
    bool wentDown = false;
    bool wentUp = false;
    bool moved = false;
    bool cancelled = false;  // lifted by the system (focus lost), not by the player
    TouchPhase phase() const;
};

// One entry of a named axis.
struct AxisEntry {
    enum class Kind { Keys, Raw };
    std::string name;
    Kind kind = Kind::Keys;
    Key negative = Key::None, positive = Key::None;
    Key altNegative = Key::None, altPositive = Key::None;
    float sensitivity = 3;
    float gravity = 3;
    float dead = 0.001f;
    bool snap = true;
    float value = 0;  // smoothed (keys) or last fed value (raw)
};

class Input : public System {
  public:
    Input();

    // --- Reading ---
    float getAxis(std::string_view name) const;
    float getAxisRaw(std::string_view name) const;
    bool hasAxis(std::string_view name) const;
    // A name resolved once, for readers that ask every frame: getAxis(axisId("Vertical"))
    // reads what getAxis("Vertical") does, without comparing names. Ids stay valid for the
    // life of this Input, through later axes, overrides and virtual values of that name.
    using AxisId = size_t;
    AxisId axisId(std::string_view name);
    float getAxis(AxisId id) const;
    float getAxisRaw(AxisId id) const;
    bool getButton(std::string_view name) const;      // held
    bool getButtonDown(std::string_view name) const;  // went down this frame
    bool getButtonUp(std::string_view name) const;    // went up this frame
    bool hasButton(std::string_view name) const;
    bool getKey(Key key) const;
    bool getKeyDown(Key key) const;
    bool getKeyUp(Key key) const;

    // The primary pointer.
    Vec2 pointerPosition() const { return pointerPosition_; }
    Vec3 mousePosition() const { return {pointerPosition_.x, pointerPosition_.y, 0.f}; }
    bool pointerWentDown() const { return getKeyDown(Key::Mouse0); }
    bool pointerWentUp() const { return getKeyUp(Key::Mouse0); }
    bool pointerHeld() const { return getKey(Key::Mouse0); }
    // Fingers touching now; with none, 1 while the left mouse button is held.
    int touchCount() const;

    // Every pointer of the last sample: held ones and the ones that lifted in this frame, in
    // the order they went down. touches() is the fingers alone.
    static constexpr int kMouseId = -1;
    const std::vector<Pointer>& pointers() const { return pointers_; }
    std::vector<Pointer> touches() const;

    // Screen size in pixels, for mapping the pointer onto the interface.
    Vec2 screenSize{1280, 720};
    // The part of the screen that a notch, rounded corners or a home bar leave clear, as insets
    // in pixels from each edge; none by default. The platform's front end sets it (the page
    // from the browser's safe-area insets); interface elements marked for it keep inside.
    struct Insets {
        float left = 0, right = 0, bottom = 0, top = 0;
    };
    Insets safeInsets;

    // --- Feeding (backends and scripts) ---
    void press(Key key);
    void release(Key key);
    void releaseAll();
    // Presses / releases the first key bound to a named button (scripts); false if unknown.
    bool pressButton(std::string_view name);
    bool releaseButton(std::string_view name);
    void pointerDown(Vec2 position);  // also presses Mouse0
    void pointerMove(Vec2 position);
    void pointerUp();  // also releases Mouse0
    // Fingers, by an id the backend keeps for as long as the finger touches.
    void touchDown(int id, Vec2 position);
    void touchMove(int id, Vec2 position);
    void touchUp(int id, bool cancelled = false);
    // The lowest finger number no finger holds (backends number fingers with it).
    int freeTouchId() const;
    // A script's value for a whole axis, until cleared.
    void setAxisOverride(std::string_view name, float value);
    void clearAxisOverride(std::string_view name);
    // Named virtual axes for on-screen controls; read through getAxis with the others.
    void setVirtualAxis(std::string_view name, float value);
    void clearVirtualAxis(std::string_view name);
    float virtualAxis(std::string_view name) const;
    // Value of the raw (gamepad-like) entries of an axis.
    void setRawAxis(std::string_view name, float value);

    // --- Configuration ---
    void addAxis(AxisEntry entry);
    void addButton(std::string name, std::vector<Key> keys);
    std::vector<Key> buttonKeys(std::string_view name) const;
    const std::vector<AxisEntry>& axes() const { return axes_; }

    // Samples the queued events and smooths the keyboard axes with the real frame time.
    void frameStart(Engine& engine, float realDelta) override;
    // The same, for code that drives Input without an engine.
    void sample(float realDelta);

  private:
    struct KeyEvent {
        Key key;
        bool down;
    };
    struct PointerEvent {
        enum class Kind { Down, Move, Up, Cancel };
        int id;
        Kind kind;
        Vec2 position;
    };
    bool keyHeldNow(Key k) const { return held_[static_cast<size_t>(k)]; }
    void feedPointer(int id, PointerEvent::Kind kind, Vec2 position);
    void samplePointers();

    std::vector<AxisEntry> axes_;
    // Names given out by axisId, with what the by-name reads look up kept beside them.
    struct NamedAxis {
        std::string name;
        std::vector<size_t> entries;  // into axes_
        std::optional<float> override, virtualValue;
    };
    std::vector<NamedAxis> named_;
    NamedAxis* namedAxis(std::string_view name);
    float axisValue(const NamedAxis& axis, bool raw) const;
    float entryValue(const AxisEntry& a, bool raw) const;
    std::map<std::string, std::vector<Key>, std::less<>> buttons_;
    std::map<std::string, float, std::less<>> overrides_;
    std::map<std::string, float, std::less<>> virtualAxes_;
    std::vector<KeyEvent> queue_;
    // One bit a key: copied and cleared a word at a time every frame.
    using KeyBits = std::bitset<static_cast<size_t>(Key::Count)>;
    KeyBits held_;     // state after the last sample
    KeyBits pending_;  // state after the queued events
    KeyBits wentDown_;
    KeyBits wentUp_;
    Vec2 pointerPosition_{0, 0};
    std::vector<PointerEvent> pointerQueue_;
    // After the queued events; entries come recycled (every touch adds one).
    std::map<int, Vec2, std::less<int>, recycle::Allocator<std::pair<const int, Vec2>>>
        pointersDown_;
    std::vector<Pointer> pointers_;  // after the last sample
    int primaryFinger_ = -2;         // none
};

}  // namespace engine
