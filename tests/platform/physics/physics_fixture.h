// Small scenes for the physics tests: a fixed-step engine, boxes, balls and a four-wheeled car.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace physics_test {

using namespace engine;

// Writes every contact callback its object receives, as "<object> <event> <other object>".
struct Recorder : Component {
    std::vector<std::string>* log = nullptr;
    std::vector<Collision> collisions;
    void note(const char* what, const Collider& other) {
        if (log) log->push_back(object().name() + " " + what + " " + other.object().name());
    }
    void onTriggerEnter(Collider& other) override { note("enter", other); }
    void onTriggerExit(Collider& other) override { note("exit", other); }
    void onCollisionStart(const Collision& c) override {
        note("hit", *c.collider);
        collisions.push_back(c);
    }
};

struct PhysicsTest : ::testing::Test {
    Engine engine;
    std::vector<std::string> log;

    PhysicsWorld& world() { return engine.service<PhysicsWorld>(); }
    float h() const { return engine.time().fixedDeltaTime; }
    // One frame of exactly one physics step each.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(h());
    }

    SceneObject& object(const std::string& name, Vec3 pos, SceneObject* parent = nullptr) {
        SceneObject& o = engine.createObject(name, parent);
        o.setPosition(pos);
        return o;
    }
    BoxCollider& box(SceneObject& o, Vec3 size, bool trigger = false) {
        auto& b = o.addComponent<BoxCollider>();
        b.size = size;
        b.isTrigger = trigger;
        return b;
    }
    RigidBody& body(SceneObject& o, float mass = 1, bool kinematic = false) {
        auto& b = o.addComponent<RigidBody>();
        b.mass = mass;
        b.isKinematic = kinematic;
        return b;
    }
    Recorder& record(SceneObject& o) {
        auto& r = o.addComponent<Recorder>();
        r.log = &log;
        return r;
    }
    // A static slab whose top face is the plane y = 0.
    SceneObject& ground() {
        SceneObject& g = object("Ground", {0, -0.5f, 0});
        box(g, {400, 1, 400});
        return g;
    }
};

// A 1,200 kg car: chassis box, four wheels at the default settings, rear-wheel drive.
// Wheels are front right, front left, rear right, rear left.
struct Car {
    SceneObject* root = nullptr;
    RigidBody* body = nullptr;
    PhysicsWheel* wheels[4] = {};

    static Car build(Engine& engine, Vec3 position) {
        Car c;
        c.root = &engine.createObject("Car");
        c.root->setPosition(position);
        c.body = &c.root->addComponent<RigidBody>();
        c.body->mass = 1200;
        auto& shell = c.root->addComponent<BoxCollider>();
        shell.center = {0, 0.3f, 0};
        shell.size = {1.8f, 0.6f, 4.2f};
        const Vec3 at[4] = {{0.8f, 0, 1.3f}, {-0.8f, 0, 1.3f}, {0.8f, 0, -1.3f}, {-0.8f, 0, -1.3f}};
        const char* names[4] = {"FR", "FL", "RR", "RL"};
        for (int i = 0; i < 4; ++i) {
            SceneObject& w = engine.createObject(names[i], c.root);
            w.setLocalPosition(at[i]);
            c.wheels[i] = &w.addComponent<PhysicsWheel>();
        }
        return c;
    }
    void drive(float torque) { wheels[2]->motorTorque = wheels[3]->motorTorque = torque; }
    void brake(float torque) {
        for (PhysicsWheel* w : wheels) w->brakeTorque = torque;
    }
    void steer(float degrees) { wheels[0]->steerAngle = wheels[1]->steerAngle = degrees; }
    float forwardSpeed() const { return glm::dot(body->velocity(), root->forward()); }
    // |forward slip| + |sideways slip| at the ground contact; 0 off the ground.
    static float combinedSlip(const PhysicsWheel& w) {
        WheelHit hit;
        if (!w.getGroundHit(hit)) return 0;
        return std::fabs(hit.forwardSlip) + std::fabs(hit.sidewaysSlip);
    }
};

}  // namespace physics_test
