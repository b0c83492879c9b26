// Animator: a state machine's parameters, as the game sets them.
//
// The parameters (boolean flags) are declared in the scene; setBool on an undeclared name is
// a warning and changes nothing. The enabled flag is the component's: a disabled animator
// holds its pose. When it has bindings, an animator also drives an AnimationPlayer on its
// object: each binding names a parameter and the clip to play while it is true (and,
// optionally, the clip while it is false), and entryClip plays each time it is shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace engine {

struct AnimatorParameter {
    std::string name;
    bool value = false;
    template <class R>
    static void describe(R& r) {
        r.field("name", &AnimatorParameter::name);
        r.field("value", &AnimatorParameter::value);
    }
};

struct AnimatorBinding {
    std::string parameter;
    std::string whenTrue;   // clip name on the object's AnimationPlayer
    std::string whenFalse;  // may be empty
    template <class R>
    static void describe(R& r) {
        r.field("parameter", &AnimatorBinding::parameter);
        r.field("whenTrue", &AnimatorBinding::whenTrue);
        r.field("whenFalse", &AnimatorBinding::whenFalse);
    }
};

class Animator : public Component {
  public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorBinding> bindings;
    std::string entryClip;  // played on the object's AnimationPlayer when shown, may be empty
    float speed = 1;

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;  // false (and a warning) when undeclared
    bool hasParameter(std::string_view name) const;
    void addParameter(std::string name, bool value = false);

    void onShow() override;
    void onHide() override;

  private:
    void applyBindings();
};

}  // namespace engine
