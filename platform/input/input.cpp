/*
 * Turns key, pointer and axis feeds into a state that stays steady for a whole frame. Feeding
 * calls queue key and pointer events; sample replays them once per frame into held keys, one-frame
 * edges and pointer records, then ramps the key-driven axes. Buttons are lists of keys, and an
 * axis merges all entries of its name with a virtual value unless an override replaces them. Axes
 * can be read by name or by a handle from axisId, so each override or virtual value is stored
 * twice and both copies must change together.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {

namespace {

constexpr size_t kKeyCount = static_cast<size_t>(Key::Count);

struct KeyNameEntry {
    Key key;
    const char* name;
};

// Names as the scenario runner and configuration files write them.
const KeyNameEntry kKeyNames[] = {
    {Key::Space, "space"},
    {Key::Return, "return"},
    {Key::KeypadEnter, "enter"},
    {Key::Escape, "escape"},
    {Key::Tab, "tab"},
    {Key::Backspace, "backspace"},
    {Key::LeftShift, "left shift"},
    {Key::RightShift, "right shift"},
    {Key::LeftCtrl, "left ctrl"},
    {Key::RightCtrl, "right ctrl"},
    {Key::LeftAlt, "left alt"},
    {Key::RightAlt, "right alt"},
    {Key::LeftArrow, "left"},
    {Key::RightArrow, "right"},
    {Key::UpArrow, "up"},
    {Key::DownArrow, "down"},
    {Key::Mouse0, "mouse 0"},
    {Key::Mouse1, "mouse 1"},
    {Key::Mouse2, "mouse 2"},
    {Key::Pad0, "joystick button 0"},
    {Key::Pad1, "joystick button 1"},
    {Key::Pad2, "joystick button 2"},
    {Key::Pad3, "joystick button 3"},
};

// Aliases accepted on input only.
const KeyNameEntry kKeyAliases[] = {
    {Key::KeypadEnter, "keypad enter"},
    {Key::LeftArrow, "left arrow"},
    {Key::RightArrow, "right arrow"},
    {Key::UpArrow, "up arrow"},
    {Key::DownArrow, "down arrow"},
    {Key::Return, "enter key"},
    {Key::Mouse0, "mouse0"},
    {Key::Mouse1, "mouse1"},
    {Key::Mouse2, "mouse2"},
    {Key::Pad0, "pad 0"},
    {Key::Pad1, "pad 1"},
    {Key::Pad2, "pad 2"},
    {Key::Pad3, "pad 3"},
    {Key::Pad0, "pad0"},
    {Key::Pad1, "pad1"},
    {Key::LeftCtrl, "left control"},
    {Key::RightCtrl, "right control"},
    {Key::Escape, "esc"},
};

std::string lower(std::string_view s) {
    // The unsigned char cast matters: tolower is undefined for negative values, which a plain char
    // can hold for non-ASCII text.
    std::string out(s);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

}  // namespace

// Ignores case and gives Key::None for an unknown name. Letters and digits are offsets from Key::A
// and Key::Alpha0, so "C" becomes A + 2; the enum must keep both runs contiguous and in order.
Key keyFromName(std::string_view name) {
    const std::string n = lower(name);
    if (n.size() == 1) {
        if (n[0] >= 'a' && n[0] <= 'z')
            return static_cast<Key>(static_cast<int>(Key::A) + (n[0] - 'a'));
        if (n[0] >= '0' && n[0] <= '9')
            return static_cast<Key>(static_cast<int>(Key::Alpha0) + (n[0] - '0'));
    }
    for (const auto& e : kKeyNames)
        if (n == e.name) return e.key;
    for (const auto& e : kKeyAliases)
        if (n == e.name) return e.key;
    return Key::None;
}

// Aliases are not searched, so "esc" parses to Escape but is written back as "escape". The
// returned text has static lifetime, and the caller must not free it.
const char* keyName(Key key) {
    static const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                    "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                    "s", "t", "u", "v", "w", "x", "y", "z"};
    static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    const int k = static_cast<int>(key);
    if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z))
        return letters[k - static_cast<int>(Key::A)];
    if (k >= static_cast<int>(Key::Alpha0) && k <= static_cast<int>(Key::Alpha9))
        return digits[k - static_cast<int>(Key::Alpha0)];
    for (const auto& e : kKeyNames)
        if (e.key == key) return e.name;
    return "none";
}

Input::Input() {
    AxisEntry h;
    h.name = "Horizontal";
    h.negative = Key::LeftArrow;
    h.positive = Key::RightArrow;
    h.altNegative = Key::A;
    h.altPositive = Key::D;
    addAxis(h);
    // Copying h carries over its tuning; all four keys and the name must then be replaced.
    AxisEntry v = h;
    v.name = "Vertical";
    v.negative = Key::DownArrow;
    v.positive = Key::UpArrow;
    v.altNegative = Key::S;
    v.altPositive = Key::W;
    addAxis(v);
    // Gamepad sticks: fed as raw values, with a wide dead zone and no smoothing.
    for (const char* name : {"Horizontal", "Vertical"}) {
        // A second entry under the same name, so stick and keys coexist and the stronger one wins
        // when read.
        AxisEntry pad;
        pad.name = name;
        pad.kind = AxisEntry::Kind::Raw;
        pad.dead = 0.19f;
        pad.snap = false;
        addAxis(pad);
    }
    addButton("Submit", {Key::Return, Key::KeypadEnter, Key::Space, Key::Pad0});
    addButton("Cancel", {Key::Escape, Key::Pad1});
    addButton("Fire1", {Key::LeftCtrl, Key::Mouse0, Key::Pad0});
    addButton("Fire2", {Key::LeftAlt, Key::Mouse1, Key::Pad1});
    addButton("Jump", {Key::Space, Key::Pad3});
}

// Also links the entry to a handle already given out for its name. The index is taken before
// push_back, when size() is still the slot the entry is about to fill.
void Input::addAxis(AxisEntry entry) {
    if (NamedAxis* n = namedAxis(entry.name)) n->entries.push_back(axes_.size());
    axes_.push_back(std::move(entry));
}

// Finds only names already passed to axisId. Null is normal: the value then lives in the maps
// alone until axisId copies it.
Input::NamedAxis* Input::namedAxis(std::string_view name) {
    for (NamedAxis& n : named_)
        if (n.name == name) return &n;
    return nullptr;
}

// Returns the same index for a repeated name. A new name gathers whatever entries, override and
// virtual value exist so far; later changes arrive through addAxis and the setters. An unknown
// name gets a handle too, which reads 0 until something feeds it.
Input::AxisId Input::axisId(std::string_view name) {
    for (size_t i = 0; i < named_.size(); ++i)
        if (named_[i].name == name) return i;
    NamedAxis& n = named_.emplace_back();
    n.name = std::string(name);
    for (size_t i = 0; i < axes_.size(); ++i)
        if (axes_[i].name == name) n.entries.push_back(i);
    if (auto it = overrides_.find(name); it != overrides_.end()) n.override = it->second;
    if (auto it = virtualAxes_.find(name); it != virtualAxes_.end()) n.virtualValue = it->second;
    return named_.size() - 1;
}

// Replaces the whole list if the name exists. The order counts: pressButton and releaseButton act
// on the first key.
void Input::addButton(std::string name, std::vector<Key> keys) {
    buttons_[std::move(name)] = std::move(keys);
}

// --- Reading --------------------------------------------------------------------------------

namespace {
// Compares size but keeps the sign: 0.4 against -0.9 gives -0.9. On a tie the earlier value stays,
// so 0.5 against -0.5 gives 0.5.
float pickLarger(float best, float v) {
    return std::fabs(v) > std::fabs(best) ? v : best;
}
}  // namespace

// The raw flag matters only for key entries, which then skip the ramp and give -1, 0 or 1, with
// opposite keys cancelling out. Everything else passes the dead zone, which cuts without
// rescaling: with dead 0.19, an input of 0.18 reads 0 and 0.19 reads 0.19.
float Input::entryValue(const AxisEntry& a, bool raw) const {
    if (raw && a.kind == AxisEntry::Kind::Keys) {
        const bool pos = keyHeldNow(a.positive) || keyHeldNow(a.altPositive);
        const bool neg = keyHeldNow(a.negative) || keyHeldNow(a.altNegative);
        return (pos ? 1.f : 0.f) - (neg ? 1.f : 0.f);
    }
    return std::fabs(a.value) < a.dead ? 0.f : a.value;
}

float Input::getAxis(std::string_view name) const {
    // An override wins outright, even at 0, so it can hold an axis still while keys are pressed.
    if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
    float best = 0;
    for (const AxisEntry& a : axes_)
        if (a.name == name) best = pickLarger(best, entryValue(a, false));
    if (auto it = virtualAxes_.find(name); it != virtualAxes_.end())
        best = pickLarger(best, it->second);
    return best;
}

float Input::getAxisRaw(std::string_view name) const {
    if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
    float best = 0;
    for (const AxisEntry& a : axes_)
        if (a.name == name) best = pickLarger(best, entryValue(a, true));
    if (auto it = virtualAxes_.find(name); it != virtualAxes_.end())
        best = pickLarger(best, it->second);
    return best;
}

// The same reads as by name, from what axisId and the feeding calls keep.
float Input::axisValue(const NamedAxis& axis, bool raw) const {
    // Tests whether an override is present, not its value, so an override of 0 still applies.
    if (axis.override) return *axis.override;
    float best = 0;
    for (size_t i : axis.entries) best = pickLarger(best, entryValue(axes_[i], raw));
    if (axis.virtualValue) best = pickLarger(best, *axis.virtualValue);
    return best;
}

float Input::getAxis(AxisId id) const {
    return id < named_.size() ? axisValue(named_[id], false) : 0.f;
}
float Input::getAxisRaw(AxisId id) const {
    return id < named_.size() ? axisValue(named_[id], true) : 0.f;
}

// A virtual value or override is enough for a name to exist, and clearing it can make the name
// vanish again. A handle from axisId alone does not count.
bool Input::hasAxis(std::string_view name) const {
    for (const AxisEntry& a : axes_)
        if (a.name == name) return true;
    return virtualAxes_.count(name) > 0 || overrides_.count(name) > 0;
}

bool Input::getButton(std::string_view name) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](Key k) { return getKey(k); });
}

// Edges belong to keys, not to the button as a whole: pressing Space while Return is held reports
// "Submit" down again. getButtonUp likewise fires when one key lifts while another stays held.
bool Input::getButtonDown(std::string_view name) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](Key k) { return getKeyDown(k); });
}

bool Input::getButtonUp(std::string_view name) const {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](Key k) { return getKeyUp(k); });
}

bool Input::hasButton(std::string_view name) const {
    return buttons_.count(name) > 0;
}

bool Input::getKey(Key key) const {
    // None and Count are markers rather than real keys; Count would index one past the last key.
    return key != Key::None && key != Key::Count && held_[static_cast<size_t>(key)];
}
bool Input::getKeyDown(Key key) const {
    return key != Key::None && key != Key::Count && wentDown_[static_cast<size_t>(key)];
}
bool Input::getKeyUp(Key key) const {
    return key != Key::None && key != Key::Count && wentUp_[static_cast<size_t>(key)];
}

// --- Feeding --------------------------------------------------------------------------------

void Input::press(Key key) {
    if (key == Key::None || key == Key::Count) return;
    queue_.push_back({key, true});
    // Tracks the state as it will be once the queue is replayed, so releaseAll can see a press
    // that has not been sampled yet.
    pending_[static_cast<size_t>(key)] = true;
}

void Input::release(Key key) {
    if (key == Key::None || key == Key::Count) return;
    queue_.push_back({key, false});
    pending_[static_cast<size_t>(key)] = false;
}

// Ends every pointer as cancelled, then queues a release for each key still down, Mouse0 included.
// Readers see the result after the next sample.
void Input::releaseAll() {
    std::vector<int> down;
    // The ids are copied first because ending a pointer erases it from pointersDown_, which would
    // break a loop over that map.
    for (const auto& [id, at] : pointersDown_) down.push_back(id);
    for (const int id : down) {
        if (id == kMouseId)
            feedPointer(id, PointerEvent::Kind::Cancel, pointersDown_[id]);
        else
            touchUp(id, true);
    }
    for (size_t k = 1; k < kKeyCount; ++k)
        if (pending_[k]) release(static_cast<Key>(k));
}

std::vector<Key> Input::buttonKeys(std::string_view name) const {
    auto it = buttons_.find(name);
    return it == buttons_.end() ? std::vector<Key>{} : it->second;
}

// Presses the first key only, so other buttons sharing it respond too: "Jump" presses Space, which
// also holds "Submit". Returns false for an unknown button or an empty key list.
bool Input::pressButton(std::string_view name) {
    auto it = buttons_.find(name);
    if (it == buttons_.end() || it->second.empty()) return false;
    press(it->second.front());
    return true;
}

bool Input::releaseButton(std::string_view name) {
    auto it = buttons_.find(name);
    if (it == buttons_.end() || it->second.empty()) return false;
    // Must be the key pressButton pressed; replacing the list with addButton in between would
    // leave the old key held.
    release(it->second.front());
    return true;
}

void Input::pointerDown(Vec2 position) {
    pointerPosition_ = position;
    press(Key::Mouse0);
    feedPointer(kMouseId, PointerEvent::Kind::Down, position);
}

void Input::pointerMove(Vec2 position) {
    // The position changes at once, button up or down, while the queued move waits for sample.
    pointerPosition_ = position;
    feedPointer(kMouseId, PointerEvent::Kind::Move, position);
}

void Input::pointerUp() {
    release(Key::Mouse0);
    feedPointer(kMouseId, PointerEvent::Kind::Up, pointerPosition_);
}

void Input::touchDown(int id, Vec2 position) {
    // A repeated down for a finger already on the screen is dropped before it can press Mouse0
    // again.
    if (id < 0 || pointersDown_.count(id)) return;
    // -2 means no finger is acting as the mouse. The first finger takes that role and keeps it
    // until it lifts; fingers still down do not inherit it, but the next new touch can.
    if (primaryFinger_ == -2) {
        primaryFinger_ = id;
        pointerPosition_ = position;
        press(Key::Mouse0);
    }
    feedPointer(id, PointerEvent::Kind::Down, position);
}

void Input::touchMove(int id, Vec2 position) {
    if (!pointersDown_.count(id)) return;
    if (id == primaryFinger_) pointerPosition_ = position;
    feedPointer(id, PointerEvent::Kind::Move, position);
}

void Input::touchUp(int id, bool cancelled) {
    auto it = pointersDown_.find(id);
    if (id < 0 || it == pointersDown_.end()) return;
    // Copied now because feedPointer erases this map entry.
    const Vec2 at = it->second;
    if (id == primaryFinger_) {
        primaryFinger_ = -2;
        release(Key::Mouse0);
    }
    feedPointer(id, cancelled ? PointerEvent::Kind::Cancel : PointerEvent::Kind::Up, at);
}

// Gives the lowest unused id: with 0 and 2 down it returns 1. Nothing is reserved until touchDown
// is called with it.
int Input::freeTouchId() const {
    int id = 0;
    while (pointersDown_.count(id)) ++id;
    return id;
}

// Keeps pointersDown_ as the state at feeding time and queues only events that fit it, so a Move,
// Up or Cancel reaches the queue only after a Down for the same id.
void Input::feedPointer(int id, PointerEvent::Kind kind, Vec2 position) {
    using K = PointerEvent::Kind;
    const bool isDown = pointersDown_.count(id) > 0;
    if (kind == K::Down) {
        if (isDown) return;
        pointersDown_[id] = position;
    } else if (kind == K::Move) {
        if (!isDown) return;  // a mouse moving with its button up is only the position
        pointersDown_[id] = position;
    } else {
        if (!isDown) return;
        pointersDown_.erase(id);
    }
    pointerQueue_.push_back({id, kind, position});
}

void Input::samplePointers() {
    using K = PointerEvent::Kind;
    // Ended pointers stay for one frame so their wentUp can be read, and are dropped here at the
    // next sample.
    std::erase_if(pointers_, [](const Pointer& p) { return !p.down; });
    for (Pointer& p : pointers_) p.wentDown = p.wentUp = p.moved = p.cancelled = false;
    for (const PointerEvent& e : pointerQueue_) {
        // Matching only pointers still down lets an id be reused within a frame: down, up, down
        // gives two records, one ended and one held.
        auto it = std::find_if(pointers_.begin(), pointers_.end(),
                               [&](const Pointer& p) { return p.id == e.id && p.down; });
        if (e.kind == K::Down) {
            if (it != pointers_.end()) continue;
            Pointer p;
            p.id = e.id;
            p.position = e.position;
            p.down = p.wentDown = true;
            pointers_.push_back(p);
        } else if (it != pointers_.end()) {
            // Checked at each event, so moving away and back within a frame still counts as moved.
            if (e.position != it->position) it->moved = true;
            it->position = e.position;
            if (e.kind != K::Move) {
                it->down = false;
                it->wentUp = true;
                it->cancelled = e.kind == K::Cancel;
            }
        }
    }
    pointerQueue_.clear();
}

TouchPhase Pointer::phase() const {
    // The end is tested first, so a tap that starts and finishes within one frame reports Ended
    // and never Began.
    if (wentUp) return cancelled ? TouchPhase::Canceled : TouchPhase::Ended;
    if (wentDown) return TouchPhase::Began;
    return moved ? TouchPhase::Moved : TouchPhase::Stationary;
}

// Counts a held Mouse0 as one finger when no real finger is down. Fingers lifted this frame are
// left out here, though touches() still lists them.
int Input::touchCount() const {
    int fingers = 0;
    for (const Pointer& p : pointers_)
        if (p.id != kMouseId && p.down) ++fingers;
    if (fingers == 0 && getKey(Key::Mouse0)) return 1;
    return fingers;
}

std::vector<Pointer> Input::touches() const {
    std::vector<Pointer> fingers;
    for (const Pointer& p : pointers_)
        if (p.id != kMouseId) fingers.push_back(p);
    return fingers;
}

// Stays in force until cleared and is not clamped. The map serves reads by name, the NamedAxis
// copy reads by handle.
void Input::setAxisOverride(std::string_view name, float value) {
    overrides_[std::string(name)] = value;
    if (NamedAxis* n = namedAxis(name)) n->override = value;
}

void Input::clearAxisOverride(std::string_view name) {
    if (auto it = overrides_.find(name); it != overrides_.end()) overrides_.erase(it);
    if (NamedAxis* n = namedAxis(name)) n->override.reset();
}

// Unlike an override, this competes with the axis entries by size, so a stronger key or stick
// still wins.
void Input::setVirtualAxis(std::string_view name, float value) {
    virtualAxes_[std::string(name)] = value;
    if (NamedAxis* n = namedAxis(name)) n->virtualValue = value;
}

void Input::clearVirtualAxis(std::string_view name) {
    if (auto it = virtualAxes_.find(name); it != virtualAxes_.end()) virtualAxes_.erase(it);
    if (NamedAxis* n = namedAxis(name)) n->virtualValue.reset();
}

float Input::virtualAxis(std::string_view name) const {
    auto it = virtualAxes_.find(name);
    return it == virtualAxes_.end() ? 0.f : it->second;
}

// Affects only Raw entries and does nothing if the name has none. The value persists until the
// next call, since sample does not decay it, so a stick returning to centre must be fed as 0.
void Input::setRawAxis(std::string_view name, float value) {
    for (AxisEntry& a : axes_)
        if (a.name == name && a.kind == AxisEntry::Kind::Raw)
            a.value = std::clamp(value, -1.f, 1.f);
}

// --- Sampling -------------------------------------------------------------------------------

void Input::frameStart(Engine&, float realDelta) {
    sample(realDelta);
}

// Needs one call per frame: a second one would clear the edges before they were read. Keys are
// settled before the axes, which ramp from the new state.
void Input::sample(float dt) {
    wentDown_.reset();
    wentUp_.reset();
    // Replay the queue so a press and release between two frames still reads as a tap.
    KeyBits state = held_;
    for (const KeyEvent& e : queue_) {
        const size_t k = static_cast<size_t>(e.key);
        // Edges compare with the replayed state, so a repeated press without a release adds none.
        // A press and release in one frame sets both edges and leaves the key up.
        if (e.down && !state[k]) wentDown_[k] = true;
        if (!e.down && state[k]) wentUp_[k] = true;
        state[k] = e.down;
    }
    queue_.clear();
    held_ = state;
    pending_ = state;
    samplePointers();

    // A negative step would run the ramps backwards.
    if (dt < 0) dt = 0;
    for (AxisEntry& a : axes_) {
        if (a.kind != AxisEntry::Kind::Keys) continue;
        const bool pos = keyHeldNow(a.positive) || keyHeldNow(a.altPositive);
        const bool neg = keyHeldNow(a.negative) || keyHeldNow(a.altNegative);
        if (pos && !neg) {
            // Snap drops the opposite deflection before ramping: from -0.6 with a gain of 0.3 this
            // frame, the value becomes 0.3 instead of -0.3.
            if (a.snap && a.value < 0) a.value = 0;
            a.value = std::min(1.f, a.value + a.sensitivity * dt);
        } else if (neg && !pos) {
            if (a.snap && a.value > 0) a.value = 0;
            a.value = std::max(-1.f, a.value - a.sensitivity * dt);
        } else {
            // With no key or both directions held, the value falls back towards 0. Stopping once
            // it is within one step prevents overshoot: with step 0.1, -0.5 becomes -0.4, while
            // 0.05 becomes 0.
            const float step = a.gravity * dt;
            a.value = std::fabs(a.value) <= step ? 0.f : a.value - std::copysign(step, a.value);
        }
    }
}

}  // namespace engine
