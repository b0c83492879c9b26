// The mesh passes: opaque meshes near to far, grouped into instanced draws; the sky where
// they left the picture uncovered; blended meshes far to near.
//
// Every mesh part drawn this frame is one instance in one buffer, uploaded once: a draw
// points the mesh's per-instance attributes at its run of that buffer. Opaque parts of one
// mesh that share a picture are drawn by one call, in the place of the nearest of them;
// blended ones only where they follow each other in the far-to-near order, which is kept.
#include <algorithm>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/scene_object.h"
#include "platform/gl/gl_internal.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/render_settings.h"

namespace engine {

float gldetail::fogDensityOf(const RenderSettings& look) {
    const float reach = std::clamp(look.quality.fogReach, 0.05f, 1.f);
    const float density = std::max(0.f, look.fogDensity);
    return reach < 1.f ? density / reach : density;
}

using namespace gldetail;

namespace {

Vec3 rgb(Color c) {
    return {c.r, c.g, c.b};
}

// Parts drawn by one call: one mesh's run of indices with one picture.
bool sameDraw(const DrawItem& a, const DrawItem& b) {
    return a.mesh->vao == b.mesh->vao && a.first == b.first && a.count == b.count &&
           a.look->texture == b.look->texture;
}

}  // namespace

namespace gldetail {
Instance instanceOf(const DrawItem& it) {
    Instance in{};
    const Material& m = *it.material;
    const Mat3 normalMat = glm::transpose(glm::inverse(Mat3(it.model)));
    std::memcpy(in.model, glm::value_ptr(it.model), sizeof in.model);
    std::memcpy(in.normal, glm::value_ptr(normalMat), sizeof in.normal);
    in.color[0] = m.color.r;
    in.color[1] = m.color.g;
    in.color[2] = m.color.b;
    in.color[3] = m.color.a;
    in.emission[0] = it.look->emission.x;
    in.emission[1] = it.look->emission.y;
    in.emission[2] = it.look->emission.z;
    in.lit = it.look->lit ? 1.f : 0.f;
    in.uvST[0] = m.mainTextureScale.x;
    in.uvST[1] = m.mainTextureScale.y;
    in.uvST[2] = m.mainTextureOffset.x;
    in.uvST[3] = m.mainTextureOffset.y;
    return in;
}

}  // namespace gldetail

void GlRenderer::Impl::setSceneUniforms(Engine& engine, const SceneView& view,
                                        const Camera& camera) {
    RenderSettings& look = engine.service<RenderSettings>();
    const Light* sun = gathered.sun;
    const Vec3 lightDir = sun ? sun->object().forward() : Vec3(0, -1, 0);
    const Vec3 lightColor = sun ? rgb(sun->color) * sun->intensity : Vec3(0);
    const SkyColours sky = skyColours(look, camera);
    const Vec3 groundLight =
        look.groundLight.a > 0 ? rgb(look.groundLight) : rgb(look.ambientLight) * 0.5f;
    const Vec3 fogColour =
        look.fogColor.a > 0 ? rgb(look.fogColor) : rgb(sky.horizon) * sky.exposure;
    const Vec4 fog = look.fog ? Vec4(fogColour, fogDensityOf(look)) : Vec4(0);
    for (Program& program : meshPrograms) {
        program.use();
        ++stats.stateChanges;
        glUniformMatrix4fv(program.loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(view.viewProj));
        glUniform3fv(program.loc("uLightDir"), 1, glm::value_ptr(lightDir));
        glUniform3fv(program.loc("uLightColor"), 1, glm::value_ptr(lightColor));
        glUniform3fv(program.loc("uAmbient"), 1, glm::value_ptr(rgb(look.ambientLight)));
        glUniform3fv(program.loc("uAmbientGround"), 1, glm::value_ptr(groundLight));
        glUniform3fv(program.loc("uCameraPos"), 1, glm::value_ptr(view.eye));
        glUniform4fv(program.loc("uFog"), 1, glm::value_ptr(fog));
        glUniform1i(program.loc("uTex"), 0);
    }
    boundProgram = &meshPrograms[1];
    boundTexture = 0;
    boundVao = 0;
    glActiveTexture(GL_TEXTURE0);
}

// The sky's colours: its gradient, and the fog's colour unless the scene names one.
SkyColours GlRenderer::Impl::skyColours(const RenderSettings& look, const Camera& camera) {
    const Color bg = camera.backgroundColor;
    SkyColours c{bg, bg, bg, 1.f};
    const Material* sky = look.skybox.get();
    if (!sky) return c;
    // Read from the material's names once per change of it, as the meshes' looks are.
    SkyEntry& e = skyLook;
    if (e.material != sky || e.stamp != sky->changeStamp() || e.color != sky->color) {
        e.material = sky;
        e.stamp = sky->changeStamp();
        e.color = sky->color;
        e.colours.top = sky->hasColor("_SkyTint") ? sky->getColor("_SkyTint") : sky->color;
        e.colours.horizon = sky->hasColor("_HorizonColor")
                                ? sky->getColor("_HorizonColor")
                                : e.colours.top * 0.45f + Color(0.55f, 0.55f, 0.55f);
        e.colours.ground = sky->hasColor("_GroundColor") ? sky->getColor("_GroundColor")
                                                         : Color(0.37f, 0.35f, 0.34f);
        e.colours.exposure = sky->floats.count("_Exposure") ? sky->getFloat("_Exposure") : 1.f;
    }
    return e.colours;
}

void GlRenderer::Impl::uploadInstances() {
    if (instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // A fresh store for every upload, as the sprite batch does: a browser's GL would wait for
    // (or copy) one the last frame's draws still read.
    const size_t bytes = instances.size() * sizeof(Instance);
    instanceCapacity = std::max(bytes, instanceCapacity);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
    ++stats.bufferUploads;
}

void GlRenderer::Impl::bindInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const GLsizei stride = sizeof(Instance);
    const size_t base = first * sizeof(Instance);
    auto at = [&](size_t offset) { return reinterpret_cast<void*>(base + offset); };
    const GLuint a = kFirstInstanceAttribute;
    for (GLuint col = 0; col < 4; ++col)
        glVertexAttribPointer(a + col, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, model) + col * 16));
    for (GLuint col = 0; col < 3; ++col)
        glVertexAttribPointer(a + 4 + col, 3, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, normal) + col * 12));
    glVertexAttribPointer(a + 7, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
    // Emission and the lit flag side by side: one vec4.
    glVertexAttribPointer(a + 8, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, emission)));
    glVertexAttribPointer(a + 9, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, uvST)));
}

void GlRenderer::Impl::drawItems(const std::vector<DrawItem>& items,
                                 const std::vector<uint32_t>& order, size_t from, size_t to,
                                 size_t base) {
    size_t run = from;
    while (run < to) {
        const DrawItem& head = items[order[run]];
        size_t end = run + 1;
        while (end < to && sameDraw(head, items[order[end]])) ++end;
        Program* program = &meshPrograms[head.look->textured ? 1 : 0];
        if (program != boundProgram) {
            program->use();
            boundProgram = program;
            ++stats.stateChanges;
        }
        if (head.look->textured && head.look->texture != boundTexture) {
            glBindTexture(GL_TEXTURE_2D, head.look->texture);
            boundTexture = head.look->texture;
            ++stats.stateChanges;
        }
        if (head.mesh->vao != boundVao) {
            glBindVertexArray(head.mesh->vao);
            boundVao = head.mesh->vao;
            ++stats.stateChanges;
        }
        bindInstances(base + run);
        const GLsizei n = static_cast<GLsizei>(end - run);
        glDrawElementsInstanced(
            GL_TRIANGLES, head.count, GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<uintptr_t>(head.first) * sizeof(uint32_t)), n);
        ++stats.drawCalls;
        if (n > 1) ++stats.instancedDraws;
        stats.meshesDrawn += n;
        stats.triangles += head.count / 3 * n;
        run = end;
    }
}

// Far to near. A part joins an earlier run of its own mesh part and picture when nothing
// drawn after that run covers any of the same pixels (their boxes on screen do not meet):
// blending commutes there, so the picture is the same and the blob shadows of a row of cars
// are one draw.
void GlRenderer::Impl::orderBlended(const SceneView& view) {
    std::vector<DrawItem>& blended = gathered.transparent;
    std::stable_sort(blended.begin(), blended.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    struct Box {
        float x0, y0, x1, y1;
        bool meets(const Box& o) const {
            return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
        }
    };
    auto screenBox = [&](const DrawItem& it) {
        const Mat4& m = it.model;
        const Vec3 c = Vec3(m * Vec4(it.mesh->center, 1));
        const float r =
            it.mesh->radius *
            std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
        Box b{1e30f, 1e30f, -1e30f, -1e30f};
        for (int k = 0; k < 8; ++k) {
            const Vec3 corner = c + Vec3(k & 1 ? r : -r, k & 2 ? r : -r, k & 4 ? r : -r);
            const Vec4 p = view.viewProj * Vec4(corner, 1);
            if (p.w <= 1e-4f) return Box{-1e30f, -1e30f, 1e30f, 1e30f};  // reaches behind the eye
            b = {std::min(b.x0, p.x / p.w), std::min(b.y0, p.y / p.w), std::max(b.x1, p.x / p.w),
                 std::max(b.y1, p.y / p.w)};
        }
        return b;
    };
    struct Run {
        size_t head;
        std::vector<uint32_t> items;
        std::vector<Box> boxes;
    };
    std::vector<Run> runs;
    for (size_t i = 0; i < blended.size(); ++i) {
        const Box box = screenBox(blended[i]);
        Run* target = nullptr;
        for (size_t r = runs.size(); r-- > 0;) {
            if (sameDraw(blended[runs[r].head], blended[i])) {
                target = &runs[r];
                break;
            }
            if (std::any_of(runs[r].boxes.begin(), runs[r].boxes.end(),
                            [&](const Box& o) { return o.meets(box); }))
                break;
        }
        if (!target) {
            runs.push_back({i, {}, {}});
            target = &runs.back();
        }
        target->items.push_back(static_cast<uint32_t>(i));
        target->boxes.push_back(box);
    }
    transparentOrder.clear();
    for (const Run& r : runs)
        transparentOrder.insert(transparentOrder.end(), r.items.begin(), r.items.end());
}

void GlRenderer::Impl::prepareMeshes(Engine& engine, const SceneView& view) {
    std::vector<DrawItem>& opaque = gathered.opaque;
    // Near to far, so hidden pixels fail the depth test before they are shaded; the copies of
    // a mesh part drawn with the nearest of them, a static batch in the place of its nearest
    // member in view.
    std::sort(opaque.begin(), opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    opaqueInstances.resize(opaque.size());
    for (size_t i = 0; i < opaque.size(); ++i) opaqueInstances[i] = instanceOf(opaque[i]);
    trackStatics(engine);
    auto drawnAlone = [&](const DrawItem& it) {
        return it.visible &&
               (it.batch < 0 || !statics.batches[static_cast<size_t>(it.batch)].intact);
    };
    groupOf.resize(opaque.size());
    groupCounts.clear();
    drawKeys.clear();
    size_t alone = 0;
    for (size_t i = 0; i < opaque.size(); ++i) {
        const DrawItem& it = opaque[i];
        if (!drawnAlone(it)) continue;
        const auto [slot, added] =
            drawKeys.try_emplace(DrawKey{it.mesh->vao, it.first, it.count, it.look->texture},
                                 static_cast<uint32_t>(groupCounts.size()));
        if (added) groupCounts.push_back(0);
        groupOf[i] = slot->second;
        ++groupCounts[slot->second];
        ++alone;
    }
    // Each group's first place in the drawing order, then the items into their places.
    opaqueSteps.clear();
    uint32_t next = 0;
    for (uint32_t& c : groupCounts) {
        const uint32_t n = c;
        opaqueSteps.push_back({false, next, n, 0.f});
        c = next;
        next += n;
    }
    opaqueOrder.resize(alone);
    for (size_t i = 0; i < opaque.size(); ++i)
        if (drawnAlone(opaque[i]))
            opaqueOrder[groupCounts[groupOf[i]]++] = static_cast<uint32_t>(i);
    for (OpaqueStep& step : opaqueSteps) step.depth = opaque[opaqueOrder[step.index]].depth;
    for (size_t b = 0; b < statics.batches.size(); ++b) {
        const StaticBatch& batch = statics.batches[b];
        if (batch.intact && batch.inView)
            opaqueSteps.push_back({true, static_cast<uint32_t>(b), 0, batch.depth});
    }
    std::stable_sort(opaqueSteps.begin(), opaqueSteps.end(),
                     [](const OpaqueStep& a, const OpaqueStep& b) { return a.depth < b.depth; });

    orderBlended(view);

    // One upload: the opaque instances drawn alone, then the blended ones.
    instances.clear();
    for (uint32_t i : opaqueOrder) instances.push_back(opaqueInstances[i]);
    for (uint32_t i : transparentOrder) instances.push_back(instanceOf(gathered.transparent[i]));
    uploadInstances();
}

void GlRenderer::Impl::drawOpaque() {
    for (const OpaqueStep& step : opaqueSteps) {
        if (step.batch)
            drawStaticBatch(statics.batches[step.index]);
        else
            drawItems(gathered.opaque, opaqueOrder, step.index, step.index + step.count, 0);
    }
}

void GlRenderer::Impl::drawSky(Engine& engine, const SceneView& view, const Camera& camera) {
    // Background: the sky material's gradient where no opaque mesh was drawn.
    RenderSettings& look = engine.service<RenderSettings>();
    if (!look.skybox) return;
    const SkyColours sky = skyColours(look, camera);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    skyProgram.use();
    const Mat4 inv = glm::inverse(view.viewProj);
    glUniformMatrix4fv(skyProgram.loc("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(skyProgram.loc("uTop"), 1, glm::value_ptr(rgb(sky.top) * sky.exposure));
    glUniform3fv(skyProgram.loc("uHorizon"), 1, glm::value_ptr(rgb(sky.horizon) * sky.exposure));
    glUniform3fv(skyProgram.loc("uGround"), 1, glm::value_ptr(rgb(sky.ground) * sky.exposure));
    glBindVertexArray(skyGrid.vao);
    glDrawElements(GL_TRIANGLES, skyGrid.indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.stateChanges += 5;  // the program, the vertex array, the depth mask and cull switches
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    boundProgram = nullptr;
    boundVao = skyGrid.vao;
}

void GlRenderer::Impl::drawTransparent() {
    if (gathered.transparent.empty()) return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    stats.stateChanges += 2;
    drawItems(gathered.transparent, transparentOrder, 0, transparentOrder.size(),
              opaqueOrder.size());
    glDepthMask(GL_TRUE);
}

}  // namespace engine
