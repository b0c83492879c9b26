/*
 * Builds the garage and the vehicle selection scenes in code and hands back pointers to their
 * parts. A builder creates the objects, gives the component references to them and runs the
 * caller's tweak last. The scene structs keep plain pointers to the same objects, so a test can
 * act through the component and look at the result directly. They are of use only while that scene
 * exists.
 */
#include "screens.h"

#include "frontend_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/text_label.h"

using namespace engine;

namespace fronttest {

namespace {

// Returns positions in the vehicle list rather than names, in rising order. An empty result means
// that no vehicle is shown, and two entries mean that one was not hidden.
std::vector<int> shownOf(const std::vector<SceneObject*>& vehicles) {
    std::vector<int> out;
    for (size_t i = 0; i < vehicles.size(); ++i)
        if (vehicles[i]->activeSelf()) out.push_back(static_cast<int>(i));
    return out;
}

Image& bar(Engine& e, const char* name, SceneObject& canvas) {
    Image& image = make(e, name, &canvas).addComponent<Image>();
    // Set to empty explicitly, so that later movement of the bar comes from the screen under test.
    image.fillAmount = 0;
    return image;
}

// Each call makes a separate object, so tests can tell materials apart by pointer as well as by
// name.
MaterialPtr material(const char* name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    return m;
}

}  // namespace

std::vector<int> GarageScene::visible() const {
    return shownOf(vehicles);
}
std::vector<int> SelectionScene::visible() const {
    return shownOf(vehicles);
}

void buildGarage(Engine& e, GarageScene& s, int vehicles,
                 const std::function<void(Garage&)>& tweak) {
    // Clears what an earlier build left behind. The vehicle list is filled by appending, so
    // without this a second build would mix in old pointers.
    s = GarageScene{};
    s.body = material("Body");
    s.lockedLook0 = material("Locked0");
    s.lockedLook1 = material("Locked1");
    SceneObject& showroom = make(e, "Showroom");
    s.poss = &make(e, "Spot", &showroom);
    // The spot lies at depth 5 and the vehicles start at depth 0, so a vehicle that was moved
    // there can be told from one still in its place.
    s.poss->setPosition(Vec3(0, 0, 5));
    Garage& g = make(e, "GarageManager").addComponent<Garage>();
    s.g = &g;
    for (int i = 0; i < vehicles; ++i) {
        SceneObject& v = make(e, "V" + std::to_string(i), &showroom);
        // Vehicles stand 3 apart: V0 at 0, V1 at 3, V2 at 6.
        v.setPosition(Vec3(3.f * i, 0, 0));
        // The vehicles share one body material, but each has its own renderer, so changing the
        // list on one leaves the others alone.
        v.addComponent<MeshRenderer>().materials = {s.body};
        s.vehicles.push_back(&v);
        g.Vehicle.push_back(v.ref());
    }
    SceneObject& canvas = make(e, "Canvas");
    s.panel0 = &make(e, "NotEnoughCoins", &canvas, false);
    s.panel1 = &make(e, "Bought", &canvas, false);
    s.buy = &make(e, "Buy", &canvas);
    s.select = &make(e, "Select", &canvas);
    s.lock = &make(e, "Lock", &canvas);
    s.loading = &make(e, "Loading", &canvas, false);
    s.coins = &make(e, "Coins", &canvas);
    s.price = &make(e, "Price", &canvas);
    s.bgm = &make(e, "Music");
    s.click = &make(e, "Click");
    // Kept silent at start, so that a click sound heard in a test was asked for.
    s.click->addComponent<AudioSource>().playOnStart = false;
    g.Panel = {s.panel0->ref(), s.panel1->ref()};
    // Prices and stats keep their three entries even when fewer vehicles are built; only the
    // vehicle list is shortened.
    g.VehiclePrice = kPrices;
    g.buyButton = s.buy->ref();
    g.selectButton = s.select->ref();
    g.lockimage = s.lock->ref();
    g.poss = s.poss->ref();
    g.bgm = s.bgm->ref();
    g.clicksound = s.click->ref();
    g.loading00 = s.loading->ref();
    g.totalCoins = s.coins->addComponent<TextLabel>().ref<TextLabel>();
    g.price = s.price->addComponent<TextLabel>().ref<TextLabel>();
    g.vehicleMaterials = {s.lockedLook0, s.lockedLook1};
    g.speed = kSpeed;
    g.handling = kHandling;
    g.grip = kGrip;
    g.brake = kBrake;
    s.speedBar = &bar(e, "SpeedBar", canvas);
    s.handlingBar = &bar(e, "HandlingBar", canvas);
    s.gripBar = &bar(e, "GripBar", canvas);
    s.brakeBar = &bar(e, "BrakeBar", canvas);
    g.Speedfill = s.speedBar->ref<Image>();
    g.handlingfill = s.handlingBar->ref<Image>();
    g.Gripfill = s.gripBar->ref<Image>();
    g.Brakefill = s.brakeBar->ref<Image>();
    g.Bar_speed = 4;
    // Runs after all the fields are filled, so it can override any of them. The check is needed
    // because calling an empty std::function throws.
    if (tweak) tweak(g);
}

void buildSelection(Engine& e, SelectionScene& s, int vehicles,
                    const std::function<void(VehicleSelectionN&)>& tweak) {
    // Same reset as in buildGarage, for the same appended list.
    s = SelectionScene{};
    VehicleSelectionN& v = make(e, "Selection").addComponent<VehicleSelectionN>();
    s.v = &v;
    for (int i = 0; i < vehicles; ++i) {
        // Plain objects are enough here: this scene sets up neither positions nor materials for
        // its vehicles.
        SceneObject& o = make(e, "V" + std::to_string(i));
        s.vehicles.push_back(&o);
        v.Vehicle.push_back(o.ref());
    }
    SceneObject& canvas = make(e, "Canvas");
    s.panel0 = &make(e, "NotEnoughCoins", &canvas, false);
    s.panel1 = &make(e, "Bought", &canvas, false);
    s.buy = &make(e, "Buy", &canvas);
    s.select = &make(e, "Select", &canvas);
    s.leftEnd = &make(e, "LeftEnd", &canvas);
    s.rightEnd = &make(e, "RightEnd", &canvas);
    s.price = &make(e, "Price", &canvas);
    // The order is part of the setup: entry 0 is the panel for too few coins, entry 1 the one for
    // a purchase.
    v.Panel = {s.panel0->ref(), s.panel1->ref()};
    v.VehiclePrice = kPrices;
    v.buyButton = s.buy->ref();
    v.selectButton = s.select->ref();
    v.Left_B = s.leftEnd->ref();
    v.Right_B = s.rightEnd->ref();
    v.price = s.price->addComponent<TextLabel>().ref<TextLabel>();
    v.speed = kSpeed;
    v.handling = kHandling;
    v.grip = kGrip;
    v.brake = kBrake;
    s.speedBar = &bar(e, "SpeedBar", canvas);
    s.handlingBar = &bar(e, "HandlingBar", canvas);
    s.gripBar = &bar(e, "GripBar", canvas);
    s.brakeBar = &bar(e, "BrakeBar", canvas);
    v.Speedfill = s.speedBar->ref<Image>();
    v.handlingfill = s.handlingBar->ref<Image>();
    v.Gripfill = s.gripBar->ref<Image>();
    v.Brakefill = s.brakeBar->ref<Image>();
    v.Bar_speed = 4;
    if (tweak) tweak(v);
}

}  // namespace fronttest
