#include "platform/render/particle_emitter.h"

#include <algorithm>

#include "platform/core/scene_object.h"

namespace engine {

float ParticleEmitter::nextRandom() {
    // xorshift32: cheap, and separate from the game's random numbers.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEmitter::play() {
    if (emitting_) return;
    emitting_ = true;
    elapsed_ = 0;
    emitted_ = 0;
    // Room for a full emitter up front, so the frames that emit allocate nothing.
    particles_.reserve(static_cast<size_t>(std::clamp(maxParticles, 0, 1024)));
}

void ParticleEmitter::stop() { emitting_ = false; }

void ParticleEmitter::emit(int count) {
    const Vec3 origin = object().position();
    const Vec3 up = object().up();
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        p.position = origin;
        const Vec3 spread(nextRandom() - 0.5f, nextRandom() - 0.5f, nextRandom() - 0.5f);
        p.velocity = (up + spread * 0.6f) * startSpeed;
        p.lifetime = lifetime;
        p.size = startSize;
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleEmitter::onStart() {
    if (playOnStart) play();
}

void ParticleEmitter::onFrame() {
    const float dt = deltaTime();
    for (Particle& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (!emitting_) return;
    elapsed_ += dt;
    if (!loop && elapsed_ >= duration) {
        emitting_ = false;
        return;
    }
    emitted_ += rate * dt;
    const int n = static_cast<int>(emitted_);
    emitted_ -= static_cast<float>(n);
    if (n > 0) emit(n);
}

}  // namespace engine
