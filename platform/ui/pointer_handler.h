// PointerHandler: implemented by components that want the interface's pointer events on
// their own object (on-screen pedals). The EventSystem calls them like a Button's lists:
// down when the pointer goes down over the object, up on release (wherever it is released).
//
//   class Pedal : public engine::Component, public engine::PointerHandler { ... };
#pragma once

namespace engine {

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown() {}
    virtual void onPointerUp() {}
};

}  // namespace engine
