// The car's squeal, impact and high-revs sounds.
#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "tests/vehicle/car_fixture.h"
#include "vehicle/CarSounds.h"

using namespace engine;
using namespace vehicle_test;

namespace {

// A full car is built with its controller switched off, and CarSounds is wired to that car's four
// wheels and two looping sources. The tests then feed it by hand: a body velocity for the squeal,
// a made-up Collision for impacts, or a speed ratio on the car's audio for the high revs. The
// results are read back from squealLevel(), the sources' volumes or the audio event list.
class CarSoundsTest : public VehicleTest {
  protected:
    void build(CarOptions o = {}) {
        e.buildScene("Drive", [&](Engine& en) {
            car = buildCar(en, o);
            squeal = &loopSource(en, *car.root, "squeal", true);
            high = &loopSource(en, *car.root, "high_revs", true);
            sounds = &car.root->addComponent<CarSounds>();
            for (PhysicsWheel* w : car.wheels) sounds->wheels.push_back(w->ref<PhysicsWheel>());
            sounds->squealSound = squeal->ref<AudioSource>();
            sounds->highRevSound = high->ref<AudioSource>();
            sounds->lightImpact = AudioClip::named("test_thud", 0.3f);
            sounds->heavyImpact = AudioClip::named("test_crash", 0.6f);
        });
        car.controller->setEnabled(false);  // nothing drives: the test moves the car
        frames(1);
    }
    // The squeal's level a few frames into a slide at `sideways` m/s across the car's nose.
    float squealAt(float sideways) {
        // A fresh scene for each speed, so no slide starts with squeal left over from the one
        // before. It also replaces car, squeal and sounds, so pointers saved before the call are
        // stale.
        build();
        seconds(0.5);  // settled on its springs
        car.body->setVelocity({sideways, 0, 0});
        // The peak over eight frames is kept because the tyres slow the slide, so the last frame
        // need not be the loudest.
        float loudest = 0;
        for (int f = 0; f < 8; ++f) {
            frames(1);
            loudest = std::max(loudest, sounds->squealLevel());
        }
        // Compares the source with the level of the last frame, not with the peak that is
        // returned.
        EXPECT_FLOAT_EQ(squeal->volume(), sounds->squealLevel());
        return loudest;
    }
    Car car;
    AudioSource* squeal = nullptr;
    AudioSource* high = nullptr;
    CarSounds* sounds = nullptr;
};

TEST_F(CarSoundsTest, TheSquealFollowsTheSlip) {
    EXPECT_EQ(squealAt(0), 0) << "standing on its wheels";
    // Declarators are initialised left to right, so the fixture is left holding the 12 m/s car.
    // The release check below relies on that.
    const float gentle = squealAt(0.6f), slide = squealAt(4), hard = squealAt(12);
    EXPECT_GT(slide, 0.05f);
    // Equality is allowed because both slides may already have reached the squealVolume ceiling.
    EXPECT_GE(hard, slide);
    EXPECT_LT(gentle, slide);
    EXPECT_LE(hard, sounds->squealVolume + 1e-6f);

    // Let go of the slide: the squeal dies away within a second.
    car.body->setVelocity({0, 0, 0});
    seconds(1);
    EXPECT_LT(sounds->squealLevel(), 0.01f);

    // In the air nothing squeals, however the car moves.
    CarOptions air;
    air.ground = false;
    air.position = {0, 10, 0};
    build(air);
    physics().setGravity({0, 0, 0});
    car.body->setVelocity({12, 0, 0});
    frames(8);
    EXPECT_EQ(sounds->squealLevel(), 0);
}

// The expected volumes follow 0.25 + 0.75 * t, where t is the impulse's place between 400 and
// 6000. For 1800, t = 1400 / 5600 = 0.25, which gives 0.4375. At exactly 400 the result is 0, not
// 0.25, and above 6000 it stays at 1.
TEST_F(CarSoundsTest, ImpactsSoundByStrengthWhereTheyHit) {
    build();
    struct Row {
        float impulse;
        const char* clip;  // nullptr: silent
        float volume;
    };
    // minImpulse 400, hardImpulse 6000: the light knock below 400 + 5600 / 3.
    const Row rows[] = {
        {300, nullptr, 0},
        {400, nullptr, 0},
        {1800, "test_thud", 0.4375f},
        {3200, "test_crash", 0.625f},
        {6000, "test_crash", 1},
        {20000, "test_crash", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.impulse);
        EXPECT_FLOAT_EQ(sounds->impactVolume(r.impulse), r.volume);
        e.service<AudioSystem>().clearEvents();
        Collision c;
        // The impulse points along negative z, so the strength has to come from its length and not
        // from a signed component.
        c.impulse = {0, 0, -r.impulse};
        ContactPoint p;
        p.point = {-3, 0.5f, 1};
        c.contacts.push_back(p);
        sounds->onCollisionStart(c);
        const auto& events = e.service<AudioSystem>().events();
        if (!r.clip) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].clip, r.clip);
        EXPECT_FLOAT_EQ(events[0].volume, r.volume);
        // Positioned at the contact, so the mix pans it to its side.
        SceneObject* at = e.find(std::string(AudioSource::kOneShotName));
        ASSERT_TRUE(at);
        EXPECT_EQ(at->position(), Vec3(-3, 0.5f, 1));
        EXPECT_EQ(at->getComponent<AudioSource>()->spatialBlend, 1);
        // The next row looks the one-shot object up by name, so this one must be gone or its old
        // position could be found instead.
        e.destroy(*at);
        frames(1);
    }
}

TEST_F(CarSoundsTest, HighRevsComeInOverTheTopOfTheEngineRange) {
    build();
    // Expected volumes are fractions of the component's own setting, so the table still holds when
    // that setting is retuned.
    const float share = sounds->highRevVolume;
    struct Row {
        bool running;
        float ratio, volume;
    };
    // The first row has full revs with the engine off, so the running flag must win over the
    // ratio. A straight ramp from 0.55 to 1 would give 0.44 at 0.75; the expected half rules that
    // shape out.
    const Row rows[] = {{false, 1, 0},
                        {true, 0, 0},
                        {true, 0.55f, 0},
                        {true, 0.75f, 0.5f * share},
                        {true, 1, share}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.running << " " << r.ratio);
        car.audio->carController.reset();  // the ratio is the test's
        car.audio->isEngineRunning = r.running;
        car.audio->speedRatio = r.ratio;
        frames(1);
        EXPECT_NEAR(high->volume(), r.volume, 1e-5f);
    }
}

}  // namespace
