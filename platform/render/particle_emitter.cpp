#include "platform/render/particle_emitter.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene_budget.h"
#include "platform/core/scene_error.h"
#include "platform/core/scene_object.h"

namespace engine {

namespace {

// Once a scene is built, sets aside in the recycler the room of an emitter that is not active
// then (templates, hidden effects): its creation step, or a copy's, comes in some frame and
// takes that room back instead of asking the heap. Room for a few copies alive at once (a
// burst of pick-ups), once per size and thread (the recycler's lists are per thread): the room
// returns to the recycler with the copies, so a scene loaded again, or another engine, needs
// no more.
class ParticleRoom : public System {
  public:
    static constexpr int kCopies = 4;

    void sceneBuilt(Engine& e) override {
        for (const auto& root : e.roots()) {
            root->getComponentsInChildren(emitters_, true);
            for (ParticleEmitter* p : emitters_) {
                const size_t bytes = p->reservedCount() * sizeof(Particle);
                if (!bytes || p->object().activeInHierarchy() ||
                    std::find(tSetAside.begin(), tSetAside.end(), bytes) != tSetAside.end())
                    continue;
                tSetAside.push_back(bytes);
                void* blocks[kCopies];
                for (void*& b : blocks) b = recycle::allocate(bytes);
                for (void* b : blocks) recycle::release(b, bytes);
            }
        }
        emitters_.clear();
    }

  private:
    std::vector<ParticleEmitter*> emitters_;
    static thread_local std::vector<size_t> tSetAside;  // sizes already set aside
};

thread_local std::vector<size_t> ParticleRoom::tSetAside;

// The particles the scene's live emitters may keep, against budget::kParticles for the whole
// scene as it plays: the file's check counts what the file holds, this counts every copy a
// template makes too, and refuses the copy that would pass it before it is made.
class ParticleBudget : public System {
  public:
    explicit ParticleBudget(Engine& e) {
        e.addCopyCheck([this](const SceneObject& original) { check(original); });
    }
    void add(ParticleEmitter& p) {
        if (live_.size() >= 2 * kept_ + 64) kept_ = (liveTotal(), live_.size());  // drop the gone
        live_.push_back(p.ref<ParticleEmitter>());
    }

  private:
    std::uint64_t liveTotal() {
        std::uint64_t n = 0;
        std::erase_if(live_, [&](const Ref<ParticleEmitter>& r) {
            const ParticleEmitter* p = r.get();
            if (!p || p->removed()) return true;
            n += static_cast<std::uint64_t>(std::max(0, p->maxParticles));
            return false;
        });
        return n;
    }
    void check(const SceneObject& original) {
        original.getComponentsInChildren(found_, true);
        std::uint64_t brings = 0;
        for (const ParticleEmitter* p : found_)
            brings += static_cast<std::uint64_t>(std::max(0, p->maxParticles));
        found_.clear();
        if (!brings) return;
        const std::uint64_t live = liveTotal();
        if (live + brings > budget::kParticles)
            throw SceneError("copying '" + original.name() + "' would keep more than " +
                             std::to_string(budget::kParticles) + " particles in the scene (" +
                             std::to_string(live) + " live, " + std::to_string(brings) +
                             " more; a scene budget): it is not copied");
    }
    std::vector<Ref<ParticleEmitter>> live_;
    size_t kept_ = 0;  // live_'s size after the last pruning
    std::vector<ParticleEmitter*> found_;
};

void joinRoomSetting() {
    if (Engine* e = Session::current().engine()) e->service<ParticleRoom>();
}

}  // namespace

ParticleEmitter::ParticleEmitter() {
    joinRoomSetting();
}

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
    reserveRoom();  // maxParticles may have been raised since the creation step
}

size_t ParticleEmitter::reservedCount() const {
    return static_cast<size_t>(std::clamp(maxParticles, 0, kMaxReserved));
}

void ParticleEmitter::reserveRoom() {
    particles_.reserve(reservedCount());
}

void ParticleEmitter::stop() {
    emitting_ = false;
}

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

void ParticleEmitter::onCreate() {
    if (Engine* e = Session::current().engine()) e->service<ParticleBudget>().add(*this);
    reserveRoom();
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
