// Garage: the showroom screen between levels. The player pages through the vehicles (one
// shown at a time, with its price or "Owned", the coin balance, a lock image while it is not
// owned and four easing stat bars), buys vehicles with coins, selects an owned one for the
// campaign, picks the game mode and the on-screen controls, switches music and click sounds,
// and leaves for the main menu or the arcade mode.
//
// The chosen vehicle leaves the garage in the session's `Garage::_index`, which the
// campaign scene reads: index i names the same vehicle in this screen's `Vehicle` list and in
// the campaign's vehicle list. The start-up resets it to 0, so every visit begins at vehicle 0.
#pragma once

#include <memory>
#include <vector>

#include "common/selections.h"
#include "platform/core/component.h"

namespace engine {
class Image;
class Material;
class TextLabel;
}  // namespace engine

class Garage : public engine::Component {
  public:
    // The session's selection (common/selections.h): keeps its value across scene loads.
    static constexpr auto& _index = selections::Garage::_index;

    std::vector<engine::Ref<engine::SceneObject>> Panel;  // [0] balance too low, [1] bought
    std::vector<engine::Ref<engine::SceneObject>> Vehicle;
    std::vector<int> VehiclePrice;
    engine::Ref<engine::SceneObject> buyButton;
    engine::Ref<engine::SceneObject> selectButton;
    engine::Ref<engine::SceneObject> BtnLeft;   // held for the scene only
    engine::Ref<engine::SceneObject> BtnRight;  // held for the scene only
    engine::Ref<engine::SceneObject> lockimage;
    engine::Ref<engine::SceneObject> poss;  // showroom spot a vehicle paged away from goes back to
    engine::Ref<engine::SceneObject> bgm;
    engine::Ref<engine::SceneObject> clicksound;  // its audio source's volume is the sound switch
    engine::Ref<engine::SceneObject> loading00;
    engine::Ref<engine::TextLabel> totalCoins;
    engine::Ref<engine::TextLabel> price;
    // Put on a vehicle's own renderer while it shows as not owned; may be shorter than Vehicle.
    std::vector<std::shared_ptr<engine::Material>> vehicleMaterials;
    std::vector<float> speed;  // stats 0..100, one per vehicle
    std::vector<float> handling;
    std::vector<float> grip;
    std::vector<float> brake;
    engine::Ref<engine::Image> Speedfill;
    engine::Ref<engine::Image> handlingfill;
    engine::Ref<engine::Image> Gripfill;
    engine::Ref<engine::Image> Brakefill;
    float Bar_speed = 0;  // x frame time = the bars' easing factor per frame

    void onShow() override;
    void onStart() override;
    void onFrame() override;

    void Left();
    void Right();
    void Buy();
    void SelectVehicle();  // the campaign scene, with `_index` as the vehicle
    void SetVehicle();     // price, buttons, lock, balance and the visible vehicle for `_index`
    void Back();
    void DisableAllVehicles();
    void MOdess(int a);          // stores the game mode: 0 campaign, 1 checkpoint mode
    void ShowCar(int CarIndex);  // only moves `_index`; the bars follow, nothing else changes
    void QuitGame();
    void Steering();
    void Touch();
    void MusicOff();
    void MusicOnn();
    void SoundOff();
    void SoundOnn();
    void NewMode();  // the arcade mode, after its advert sequence (6 s of game time)
    engine::Routine NewModeDelay();

  private:
    void easeStatBars();
    void setClickVolume(float volume);
};
