// Whole-scene budgets: how much a scene may ask the engine for, from its file and as it
// plays. Each is far above what any real scene needs (the shipped scenes stay below a tenth of
// every one, most far below; docs/scene-format.md lists them), and each keeps a hostile or
// mistaken file from asking for more memory or time than the machine has.
//
// Going over one is an error in the scene, never an allocation attempt: a budget checked while
// the file is read fails the load with the object and field named; one checked as the scene
// plays ends the step that asked (SceneError), and the engine's error line names the object.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::budget {

// Vertices of the meshes the scene's primitives ("primitive": "plane", ...) generate and its
// models bring (each node's mesh counted where the node places it), all of them together.
// One model file alone must also stay within it, and within kMeshIndices.
inline constexpr std::uint64_t kMeshVertices = 1'000'000;
inline constexpr std::uint64_t kMeshIndices = 3'000'000;
// The pixels of one model file's pictures together, checked from each picture's header before
// it is decoded (4096 x 4096; one side is at most 4096 too).
inline constexpr std::uint64_t kModelPicturePixels = 4096ull * 4096ull;
// Objects of a scene: those of its file and the nodes its models add.
inline constexpr std::size_t kObjects = 200'000;
// ParticleEmitter.maxParticles of one emitter, and of the file's emitters together.
inline constexpr int kParticlesPerEmitter = 10'000;
inline constexpr std::uint64_t kParticles = 50'000;
// ParticleEmitter.rate: particles per second.
inline constexpr float kParticleRate = 10'000;
// Copies of templates made in one frame (a scene's start-ups run in its first frame).
inline constexpr std::size_t kCopiesPerFrame = 50'000;
// Routines running and delayed calls pending at once.
inline constexpr std::size_t kRoutines = 10'000;
inline constexpr std::size_t kDelayedCalls = 10'000;

}  // namespace engine::budget
