/*
 * Tells a type registry which render components exist, and which of their members can be reached
 * by name as fields or operations. It holds no state: everything goes into the registry passed in.
 * The codecs header has to be included here, because the FieldCodec specialisations for mesh and
 * material pointers must be declared before the field templates use them.
 */
#include "platform/render/render_types.h"

#include "platform/core/registry_builder.h"
#include "platform/core/scene_budget.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_holder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_codecs.h"
#include "platform/render/render_settings.h"
#include "platform/render/trail.h"

namespace engine {

// The quoted strings are separate from the C++ names. A member can be renamed freely, but a
// changed string no longer matches the scenes that use the old one.
void registerRenderTypes(TypeRegistry& registry) {
    registerType<MeshHolder>(registry, "MeshHolder").field("mesh", &MeshHolder::mesh);

    registerType<Model>(registry, "Model").field("asset", &Model::asset);

    // The materials member is inherited, so its address has the type of a Renderer member; the
    // cast makes it a member of MeshRenderer, the type being registered.
    registerType<MeshRenderer>(registry, "MeshRenderer")
        .field("materials",
               static_cast<std::vector<MaterialPtr> MeshRenderer::*>(&Renderer::materials))
        .field("castShadows", &MeshRenderer::castShadows);

    registerType<Light>(registry, "Light")
        .field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("spotAngle", &Light::spotAngle)
        .field("shadows", &Light::shadows);

    registerType<Camera>(registry, "Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("depth", &Camera::depth)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize);

    // Only rate and maxParticles are given a range, from 0 up to the scene budget's limit.
    registerType<ParticleEmitter>(registry, "ParticleEmitter")
        .field("playOnStart", &ParticleEmitter::playOnStart)
        .field("loop", &ParticleEmitter::loop)
        .field("duration", &ParticleEmitter::duration)
        .field("rate", &ParticleEmitter::rate, 0.f, budget::kParticleRate)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("startSpeed", &ParticleEmitter::startSpeed)
        .field("startSize", &ParticleEmitter::startSize)
        .field("startColor", &ParticleEmitter::startColor)
        .field("maxParticles", &ParticleEmitter::maxParticles, 0, budget::kParticlesPerEmitter)
        .op("Play", &ParticleEmitter::play)
        .op("Stop", &ParticleEmitter::stop)
        .op("Clear", &ParticleEmitter::clear);

    registerType<Trail>(registry, "Trail")
        .field("emitting", &Trail::emitting)
        .field("time", &Trail::time)
        .field("width", &Trail::width)
        .field("minVertexDistance", &Trail::minVertexDistance)
        .field("color", &Trail::color)
        .op("Clear", &Trail::clear);

    // SceneLighting copies these into RenderSettings in onCreate, so a field changed after that
    // does not reach the settings.
    registerType<SceneLighting>(registry, "SceneLighting")
        .field("skybox", &SceneLighting::skybox)
        .field("ambientLight", &SceneLighting::ambientLight)
        .field("groundLight", &SceneLighting::groundLight)
        .field("fogDensity", &SceneLighting::fogDensity)
        .field("fogColor", &SceneLighting::fogColor);
}

}  // namespace engine
