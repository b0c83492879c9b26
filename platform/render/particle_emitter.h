// ParticleEmitter: a stream of simple particles (tyre smoke, sparks).
//
// play() starts emitting (no effect while already playing); stop() stops emitting and the
// live particles finish their lifetime. Particles move in world space, simulated in the
// per-frame step with the scaled frame time; a renderer draws particles() later. Emission
// uses the emitter's own random sequence, so it never disturbs the game's random numbers.
// Room for maxParticles (up to kMaxReserved) is taken in the creation step, when the scene is
// built or the copy made, so that neither playing nor emitting allocates in a frame; for a
// copy made in play, that room was set aside in the recycler when the scene was built.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/recycler.h"
#include "platform/core/types.h"

namespace engine {

struct Particle {
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color = Color::white();
};

class ParticleEmitter : public Component {
  public:
    bool playOnStart = true;
    bool loop = true;
    float duration = 5;    // seconds of emission when not looping
    float rate = 10;       // particles per second while emitting
    float lifetime = 1;    // seconds
    float startSpeed = 1;  // m/s along the object's up axis, with some spread
    float startSize = 0.5f;
    Color startColor = Color::white();
    int maxParticles = 200;

    void play();
    void stop();
    void clear() { particles_.clear(); }
    bool isPlaying() const { return emitting_; }
    bool isEmitting() const { return emitting_; }
    size_t aliveCount() const { return particles_.size(); }
    // The room comes recycled: an effect copied in play reuses a removed one's.
    using Particles = std::vector<Particle, recycle::Allocator<Particle>>;
    const Particles& particles() const { return particles_; }
    // Emits count particles at once.
    void emit(int count);

    static constexpr int kMaxReserved = 1024;

    ParticleEmitter();
    size_t reservedCount() const;  // the particles room is taken for

    void onCreate() override;
    void onStart() override;
    void onFrame() override;

  private:
    float nextRandom();  // [0, 1)
    void reserveRoom();
    bool emitting_ = false;
    float emitted_ = 0;  // fractional particles owed
    float elapsed_ = 0;
    uint32_t seed_ = 0x2545F491u;
    Particles particles_;
};

}  // namespace engine
