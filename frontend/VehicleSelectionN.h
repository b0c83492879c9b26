// VehicleSelectionN: a simpler vehicle-selection screen. It pages through the vehicles
// without wrapping (the end buttons Left_B / Right_B change only at the ends of the list),
// shows the price, or "0" for an owned vehicle, and the four easing stat bars, buys with
// coins exactly as the garage does, and leaves for the scene "Mainmanu". Its `_index`, kept by
// the session, is its own: nothing outside this screen reads it.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/session.h"

namespace engine {
class Image;
class TextLabel;
}  // namespace engine

class VehicleSelectionN : public engine::Component {
  public:
    // The session's (0 when it starts): keeps its value across scene loads; reset to 0 at each
    // start-up.
    struct Chosen {
        int index = 0;
    };
    static constexpr engine::PartValue<&Chosen::index> _index{};

    std::vector<engine::Ref<engine::SceneObject>> Panel;  // [0] balance too low, [1] bought
    std::vector<engine::Ref<engine::SceneObject>> Vehicle;
    std::vector<int> VehiclePrice;
    engine::Ref<engine::SceneObject> buyButton;
    engine::Ref<engine::SceneObject> selectButton;
    engine::Ref<engine::SceneObject> Left_B;
    engine::Ref<engine::SceneObject> Right_B;
    engine::Ref<engine::TextLabel> price;
    std::vector<float> speed;  // stats 0..100, one per vehicle
    std::vector<float> handling;
    std::vector<float> grip;
    std::vector<float> brake;
    engine::Ref<engine::Image> Speedfill;
    engine::Ref<engine::Image> handlingfill;
    engine::Ref<engine::Image> Gripfill;
    engine::Ref<engine::Image> Brakefill;
    float Bar_speed = 0;

    void onShow() override;
    void onStart() override;
    void onFrame() override;

    void SetVehicle();
    void Left();
    void Right();
    void Buy();
    void Ok();  // closes both feedback panels
    void SelectVehicle();
    void DisableAllVehicles();
    void Back();
    void ShowCar(int CarIndex);  // only moves `_index`; the bars follow, nothing else changes

  private:
    void easeStatBars();
};
