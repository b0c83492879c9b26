// PointerHandler: what the EventSystem talks to. Every component that takes the interface's
// pointer events on its own object implements it: Button, PointerTrigger, and the game's own
// (on-screen pedals). Down when the pointer goes down over the object, up on release
// (wherever it is released).
//
//   class Pedal : public engine::Component, public engine::PointerHandler { ... };
#pragma once

namespace engine {

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown() {}
    virtual void onPointerUp() {}
    // Whether the object takes the pointer now. One that does not (a button that cannot be
    // pressed) still covers what lies beneath it, and gets nothing itself.
    virtual bool takesPointer() const { return true; }
};

}  // namespace engine
