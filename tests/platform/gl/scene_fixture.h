// Small scenes for the renderer's tests, built in code: a box on a plane seen by a camera
// under a light, and a canvas with a label and a button. One offscreen renderer serves a
// whole test program (making a context costs more than rendering a frame).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/gl/pixel_image.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/render_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"
#include "platform/window/offscreen.h"

namespace gltest {

using namespace engine;

inline OffscreenRenderer& shots() {
    static OffscreenRenderer r(320, 180);
    return r;
}

// Skips the test where no offscreen context can be made (no Mesa EGL installed).
#define REQUIRE_OFFSCREEN()                                                     \
    do {                                                                        \
        if (!::gltest::shots().ok()) GTEST_SKIP() << ::gltest::shots().error(); \
    } while (0)

inline MaterialPtr material(Color c, std::string name = "m") {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = c;
    return m;
}

inline SceneObject& meshObject(Engine& e, const char* name, MeshPtr mesh, MaterialPtr mat, Vec3 pos,
                               SceneObject* parent = nullptr) {
    SceneObject& o = e.createObject(name, parent);
    o.setPosition(pos);
    o.addComponent<MeshHolder>().mesh = std::move(mesh);
    o.addComponent<MeshRenderer>().materials = {std::move(mat)};
    return o;
}

struct BoxScene {
    SceneObject* camera = nullptr;
    SceneObject* box = nullptr;
    SceneObject* ground = nullptr;
    SceneObject* light = nullptr;
    MaterialPtr boxMaterial = material(Color(0.9f, 0.1f, 0.1f), "BoxRed");
    MaterialPtr groundMaterial = material(Color(0.2f, 0.6f, 0.2f), "Ground");

    // Camera 6 m behind and 3 m above the origin, looking at the box in the middle.
    void build(Engine& e) {
        e.buildScene("Box", [&](Engine& en) {
            camera = &en.createObject("Camera");
            camera->setPosition({0, 3, -6});
            camera->lookAt({0, 0.5f, 0});
            Camera& c = camera->addComponent<Camera>();
            c.backgroundColor = Color(0.1f, 0.1f, 0.4f);
            light = &en.createObject("Sun");
            light->setEulerAngles({50, 30, 0});
            light->addComponent<Light>();
            ground =
                &meshObject(en, "Ground", primitives::plane(20, 20, 4), groundMaterial, {0, 0, 0});
            box = &meshObject(en, "Box", primitives::box(), boxMaterial, {0, 0.5f, 0});
        });
    }
};

struct MenuScene {
    SceneObject* canvas = nullptr;
    SceneObject* title = nullptr;
    SceneObject* button = nullptr;
    SceneObject* buttonLabel = nullptr;

    static UiRect& rect(SceneObject& o, Vec2 aMin, Vec2 aMax, Vec2 pos, Vec2 size) {
        UiRect& r = o.addComponent<UiRect>();
        r.anchorMin = aMin;
        r.anchorMax = aMax;
        r.anchoredPosition = pos;
        r.sizeDelta = size;
        return r;
    }

    // A title across the top, a blue button with a white label in the middle.
    void build(Engine& e, Vec2 reference = {1280, 720}) {
        e.buildScene("Menu", [&](Engine& en) {
            canvas = &en.createObject("Canvas");
            Canvas& cv = canvas->addComponent<Canvas>();
            cv.referenceResolution = reference;
            canvas->addComponent<UiRect>();
            title = &en.createObject("Title", canvas);
            rect(*title, {0, 1}, {1, 1}, {0, -60}, {0, 100});
            TextLabel& t = title->addComponent<TextLabel>();
            t.text = "GARAGE  $1,250";
            t.fontSize = 64;
            t.color = Color::white();
            t.alignment = TextAlignment::MiddleCenter;
            button = &en.createObject("Play", canvas);
            rect(*button, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 160});
            button->addComponent<Image>().color = Color(0.1f, 0.3f, 0.9f);
            button->addComponent<Button>();
            buttonLabel = &en.createObject("Text", button);
            rect(*buttonLabel, {0, 0}, {1, 1}, {0, 0}, {0, 0});
            TextLabel& l = buttonLabel->addComponent<TextLabel>();
            l.text = "PLAY";
            l.fontSize = 72;
            l.color = Color::white();
            l.alignment = TextAlignment::MiddleCenter;
        });
    }
};

// One frame of the engine, then its picture.
inline PixelImage frame(Engine& e, double dt = 1.0 / 64) {
    shots().prepare(e);
    e.frame(dt);
    return shots().render(e);
}

// Mean colour of a region as a readable string, for failure messages.
inline std::string describe(const RegionStats& s) {
    return "mean (" + std::to_string(int(s.mean[0])) + ", " + std::to_string(int(s.mean[1])) +
           ", " + std::to_string(int(s.mean[2])) + ") spread " + std::to_string(s.spread);
}

}  // namespace gltest
