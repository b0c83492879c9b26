/*
 * Randomizes its object once at start, in a fixed order: three angles, three scales, then a colour
 * if the list has any. The draws come from the engine's shared generator.
 */
#include "arcade/LaneRandomizeTransform.h"

#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/render/renderer.h"

namespace LaneRun {

void LaneRandomizeTransform::onStart() {
    auto& rnd = engine::random();
    const auto draw = [&](engine::Vec2 range) { return rnd.range(range.x, range.y); };

    const float rx = draw(rotationRangeX);
    const float ry = draw(rotationRangeY);
    const float rz = draw(rotationRangeZ);
    object().setLocalEulerAngles({rx, ry, rz});

    // Overwrites the y and z range fields themselves, so their configured values are lost from
    // here on.
    if (uniformScale) scaleRangeY = scaleRangeZ = scaleRangeX;
    const float sx = draw(scaleRangeX);
    const float sy = draw(scaleRangeY);
    const float sz = draw(scaleRangeZ);
    object().setLocalScale({sx, sy, sz});

    if (colorList.empty()) return;
    // Drawn once, outside the loop, so all the renderers get the same colour; those without a
    // material are skipped.
    const int c = engine::randomIndex(static_cast<int>(colorList.size()));
    for (engine::Renderer* r : object().getComponentsInChildren<engine::Renderer>())
        if (auto material = r->material()) material->color = colorList[static_cast<size_t>(c)];
}

}  // namespace LaneRun
