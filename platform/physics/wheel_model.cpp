#include "platform/physics/wheel_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/mathf.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigid_body.h"

namespace engine::physics_detail {

namespace {
constexpr int kWheelIterations = 8;

// memcpy, not std::bit_cast: the browser build's standard library has none.
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

Vec3 groundVelocity(const WheelRecord& w) {
    return w.groundBody ? pointVelocity(*w.groundBody, w.point) : Vec3(0);
}
}  // namespace

void WheelModel::step(const std::vector<std::unique_ptr<WheelRecord>>& wheels, const Vec3& gravity,
                      float h, WheelGround& ground) {
    if (wheels.empty()) return;
    groupByChassis(wheels, h);
    // The rays see Bullet's poses, which no step of a chassis changes: all of them first.
    bool coupled = false;
    for (size_t bi = 0; bi < chassisCount_; ++bi) {
        queryGround(*chassis_[bi], perBody_[bi], ground);
        for (const WheelRecord* w : perBody_[bi])
            if (w->groundBody && !w->groundBody->kinematic) coupled = true;
    }
    if (!coupled) {
        for (size_t bi = 0; bi < chassisCount_; ++bi) {
            BodyRecord& b = *chassis_[bi];
            const Wheels& list = perBody_[bi];
            if (!b.kinematic) suspension(b, list, gravity, h);
            driveTorque(list, h);
            if (!b.kinematic)
                slipAndFriction(b, list, h);
            else
                holdBrakes(list, h);
        }
        solveSideBySide(h);
        for (size_t bi = 0; bi < chassisCount_; ++bi) report(*chassis_[bi], perBody_[bi]);
        integrate(wheels, h);
        return;
    }
    // A wheel on another dynamic body pushes it: one chassis after the other.
    for (size_t bi = 0; bi < chassisCount_; ++bi) {
        BodyRecord& b = *chassis_[bi];
        const Wheels& list = perBody_[bi];
        if (!b.kinematic) suspension(b, list, gravity, h);
        driveTorque(list, h);
        if (!b.kinematic) {
            slipAndFriction(b, list, h);
            brakeAndTyres(b, list, h);
        } else {
            holdBrakes(list, h);
        }
        report(b, list);
    }
    integrate(wheels, h);
}

// Wheels grouped by chassis, in registration order; a wheel without a chassis in the
// simulation spins freely here.
void WheelModel::groupByChassis(const std::vector<std::unique_ptr<WheelRecord>>& wheels, float h) {
    size_t used = 0;
    for (auto& wp : wheels) {
        WheelRecord& w = *wp;
        PhysicsWheel& k = *w.comp;
        w.hit = false;
        w.ground = nullptr;
        w.groundBody = nullptr;
        if (!w.active) continue;
        w.radius = std::max(k.radius, 1e-3f);
        w.inertia = std::max(0.5f * std::max(k.mass, 1e-3f) * w.radius * w.radius, 1e-4f);
        if (!w.body || !w.body->added) {
            spinFree(w, h);
            continue;
        }
        // A car's wheels are usually registered one after the other.
        size_t at = used;
        if (used && chassis_[used - 1] == w.body)
            at = used - 1;
        else
            at = static_cast<size_t>(std::find(chassis_.begin(), chassis_.begin() + used, w.body) -
                                     chassis_.begin());
        if (at == used) {
            if (used == chassis_.size()) {
                chassis_.push_back(w.body);
                perBody_.emplace_back();
            }
            chassis_[used] = w.body;
            perBody_[used].clear();
            ++used;
        }
        perBody_[at].push_back(&w);
    }
    chassisCount_ = used;
}

void WheelModel::spinFree(WheelRecord& w, float h) {
    PhysicsWheel& k = *w.comp;
    k.grounded_ = false;
    k.compression_ = 0;
    k.hit_ = WheelHit{};
    float om = k.omega_ + k.motorTorque * h / w.inertia;
    const float brake = std::max(0.f, k.brakeTorque) * h / w.inertia;
    om = std::fabs(om) <= brake ? 0.f : om - math::sign(om) * brake;
    k.omega_ = om;
}

// The suspension rays, and the contact frame of each wheel that touches. In three rounds over
// the chassis' wheels (where each ray starts, the rays, the contact frames), so the short
// chains of dependent operations of different wheels overlap instead of each waiting behind
// a whole ray; every wheel's own operations are the same.
void WheelModel::queryGround(BodyRecord& b, const Wheels& list, WheelGround& ground) {
    for (WheelRecord* wp : list) {
        WheelRecord& w = *wp;
        const PhysicsWheel& k = *w.comp;
        const SceneObject& o = k.object();
        w.rot = o.rotation();
        w.up = w.rot * Vec3(0, 1, 0);
        w.anchor = o.transformPoint(k.center);
        w.travel = std::max(0.f, k.suspensionDistance);
    }
    for (WheelRecord* wp : list) {
        WheelRecord& w = *wp;
        PhysicsWheel& k = *w.comp;
        RaycastHit hit;
        if (!ground.cast(w, w.anchor, w.anchor - w.up * (w.travel + w.radius), b.body.get(), hit)) {
            k.grounded_ = false;
            k.compression_ = 0;
            continue;
        }
        w.hit = true;
        w.point = hit.point;
        w.normal = hit.normal;
        w.ground = hit.collider ? hit.collider->record_ : nullptr;
        w.groundBody =
            (w.ground && w.ground->owner && w.ground->owner->added) ? w.ground->owner : nullptr;
        w.reach = w.travel - (hit.distance - w.radius);  // compression, may pass full travel
        k.compression_ = std::clamp(w.reach, 0.f, w.travel);
    }
    for (WheelRecord* wp : list) {
        WheelRecord& w = *wp;
        if (!w.hit) continue;
        const PhysicsWheel& k = *w.comp;
        w.rc = w.point - b.comWorld;
        if (!w.steerKnown || bitsOf(w.steerFor) != bitsOf(k.steerAngle)) {
            w.steer = math::axisAngle(k.steerAngle, Vec3(0, 1, 0));
            w.steerFor = k.steerAngle;
            w.steerKnown = true;
        }
        const Vec3 heading = w.rot * (w.steer * Vec3(0, 0, 1));
        Vec3 f = heading - w.normal * glm::dot(w.normal, heading);
        const float fl = glm::length(f);
        f = fl > 1e-6f ? f / fl : glm::normalize(glm::cross(w.rot * Vec3(1, 0, 0), w.normal));
        w.fwd = f;
        w.side = glm::cross(w.normal, f);
        if (b.kinematic) w.load = 0;
    }
}

// Spring and damper, integrated implicitly so stiff springs on light bodies stay stable; the
// sprung-weight preload makes the rest point the target position.
void WheelModel::suspension(BodyRecord& b, const Wheels& list, const Vec3& gravity, float h) {
    const float n = static_cast<float>(list.size());
    const float gmag = b.comp->useGravity ? glm::length(gravity) : 0.f;
    const float weightShare = b.mass * gmag / n;
    const float massShare = b.mass / n;
    for (WheelRecord* wp : list) {
        WheelRecord& w = *wp;
        if (!w.hit) continue;
        PhysicsWheel& k = *w.comp;
        const Vec3 groundVel = groundVelocity(w);
        const float den = std::max(glm::dot(w.up, w.normal), 0.3f);
        const float rate = -glm::dot(pointVelocity(b, w.point) - groundVel, w.normal) / den;
        const float kk = std::max(0.f, k.spring), cc = std::max(0.f, k.damper);
        const float err = w.reach - w.travel * std::clamp(k.targetPosition, 0.f, 1.f);
        const float soft = h * (kk * h + cc);
        float lambda =
            h * (kk * err + (kk * h + cc) * rate + weightShare) / (1 + soft / (massShare * den));
        lambda = std::max(0.f, lambda);
        applyImpulse(b, w.normal * lambda, w.point);
        if (w.groundBody) applyImpulse(*w.groundBody, -w.normal * lambda, w.point);
        w.load = lambda / h;
    }
}

void WheelModel::driveTorque(const Wheels& list, float h) {
    for (WheelRecord* wp : list) {
        WheelRecord& w = *wp;
        w.comp->omega_ += w.comp->motorTorque * h / w.inertia;
        w.accF = w.accS = w.accB = 0;
    }
}

// Effective masses along the contact frame, and how much grip each tyre has this step: the
// peak of each curve while the tyre held last step (or barely slides), the sliding value once
// it broke away.
void WheelModel::slipAndFriction(BodyRecord& b, const Wheels& list, float h) {
    for (WheelRecord* wp : list) {
        WheelRecord& w = *wp;
        if (!w.hit) continue;
        PhysicsWheel& k = *w.comp;
        const float r = w.radius;
        const Vec3 cf = glm::cross(w.rc, w.fwd), cs = glm::cross(w.rc, w.side);
        w.invMassF = b.invMass + glm::dot(cf, b.invInertia * cf) + r * r / w.inertia;
        w.invMassS = b.invMass + glm::dot(cs, b.invInertia * cs);
        if (w.groundBody) {
            const BodyRecord& g = *w.groundBody;
            const Vec3 gf = glm::cross(w.point - g.comWorld, w.fwd),
                       gs = glm::cross(w.point - g.comWorld, w.side);
            w.invMassF += g.invMass + glm::dot(gf, g.invInertia * gf);
            w.invMassS += g.invMass + glm::dot(gs, g.invInertia * gs);
        }
        const WheelHit& last = k.hit_;
        const bool slow = std::fabs(w.slipVelF) < 0.3f && std::fabs(w.slipVelS) < 0.3f;
        auto grip = [&](const WheelFrictionCurve& c, float slip) {
            const float s = std::fabs(slip);
            const float v = (slow || s <= c.extremumSlip) ? c.extremumValue : c.evaluate(s);
            return std::max(0.f, v * c.stiffness);
        };
        w.limitF = grip(k.forwardFriction, k.grounded_ ? last.forwardSlip : 0.f) * w.load * h;
        w.limitS = grip(k.sidewaysFriction, k.grounded_ ? last.sidewaysSlip : 0.f) * w.load * h;
    }
}

// Sequential-impulse passes over the chassis' wheels: brake and rolling resistance on the spin,
// then the tyre impulse within the friction ellipse.
void WheelModel::brakeAndTyres(BodyRecord& b, const Wheels& list, float h) {
    // What stays the same through the passes; the spin is carried in the record meanwhile.
    for (WheelRecord* wp : list) {
        WheelRecord& w = *wp;
        const PhysicsWheel& k = *w.comp;
        w.brakeCap = (std::max(0.f, k.brakeTorque) +
                      (w.hit ? k.rollingResistance * w.load * w.radius : 0.f)) *
                     h;
        w.grips = !(w.limitF <= 0 || w.limitS <= 0);
        w.omega = k.omega_;
    }
    for (int it = 0; it < kWheelIterations; ++it) {
        for (WheelRecord* wp : list) {
            WheelRecord& w = *wp;
            const float cap = w.brakeCap;
            const float accB = std::clamp(w.accB - w.omega * w.inertia, -cap, cap);
            w.omega += (accB - w.accB) / w.inertia;
            w.accB = accB;
            if (!w.hit) continue;
            // w.rc is the contact point from the centre of mass, as pointVelocity() takes it.
            const Vec3 vc = (b.v + glm::cross(b.w, w.rc)) - groundVelocity(w);
            const float slipVel = glm::dot(vc, w.fwd) - w.omega * w.radius;
            const float latVel = glm::dot(vc, w.side);
            float pf = w.accF - slipVel / w.invMassF;
            float ps = w.accS - latVel / w.invMassS;
            if (!w.grips) {
                pf = ps = 0;
            } else {
                const float e =
                    (pf / w.limitF) * (pf / w.limitF) + (ps / w.limitS) * (ps / w.limitS);
                if (e > 1) {
                    const float sc = 1 / std::sqrt(e);
                    pf *= sc;
                    ps *= sc;
                }
            }
            const float df = pf - w.accF, ds = ps - w.accS;
            w.accF = pf;
            w.accS = ps;
            const Vec3 j = w.fwd * df + w.side * ds;
            applyImpulseAt(b, j, w.rc);
            if (w.groundBody) applyImpulse(*w.groundBody, -j, w.point);
            w.omega -= df * w.radius / w.inertia;
        }
    }
    for (WheelRecord* wp : list) wp->comp->omega_ = wp->omega;
}

// The tyre passes of brakeAndTyres for cars that touch no dynamic body: the same operations
// in the same order for each car, with up to four cars interleaved. A wheel's ground body,
// if any, is kinematic: its velocity is fixed through the passes and it takes no impulse.
void WheelModel::solveSideBySide(float h) {
    lanes_.clear();
    tyreCars_.clear();
    for (size_t bi = 0; bi < chassisCount_; ++bi) {
        BodyRecord& b = *chassis_[bi];
        if (b.kinematic) continue;
        tyreCars_.push_back({&b, lanes_.size(), perBody_[bi].size()});
        for (WheelRecord* wp : perBody_[bi]) {
            WheelRecord& w = *wp;
            const PhysicsWheel& k = *w.comp;
            TyreLane l;
            l.fwd = w.fwd;
            l.side = w.side;
            l.rc = w.rc;
            l.onBody = w.groundBody != nullptr;
            l.groundVel = l.onBody ? groundVelocity(w) : Vec3(0);
            l.invMassF = w.invMassF;
            l.invMassS = w.invMassS;
            l.limitF = w.limitF;
            l.limitS = w.limitS;
            l.radius = w.radius;
            l.inertia = w.inertia;
            l.brakeCap = (std::max(0.f, k.brakeTorque) +
                          (w.hit ? k.rollingResistance * w.load * w.radius : 0.f)) *
                         h;
            l.accF = w.accF;
            l.accS = w.accS;
            l.accB = w.accB;
            l.omega = k.omega_;
            l.hit = w.hit;
            l.grips = !(w.limitF <= 0 || w.limitS <= 0);
            l.wheel = &w;
            lanes_.push_back(l);
        }
    }
    const TyreCar* cars = tyreCars_.data();
    size_t left = tyreCars_.size();
    for (; left >= 4; left -= 4, cars += 4) tyrePasses<4>(cars);
    switch (left) {
        case 3:
            tyrePasses<3>(cars);
            break;
        case 2:
            tyrePasses<2>(cars);
            break;
        case 1:
            tyrePasses<1>(cars);
            break;
        default:
            break;
    }
    for (const TyreLane& l : lanes_) {
        WheelRecord& w = *l.wheel;
        w.accF = l.accF;
        w.accS = l.accS;
        w.accB = l.accB;
        w.omega = l.omega;
        w.brakeCap = l.brakeCap;
        w.grips = l.grips;
        w.comp->omega_ = l.omega;
    }
}

namespace {
// Vectors of four floats (x, y, z, unused) for the tyre passes: the chassis' velocities stay in
// registers. Every lane does glm's own operations in glm's order (dot: (x + y) + z; cross
// and the matrix product as glm writes them), so the results are glm's, bit for bit.
typedef float F4 __attribute__((vector_size(16)));
inline F4 f4(const Vec3& a) {
    return F4{a.x, a.y, a.z, 0.f};
}
inline Vec3 vec3(F4 a) {
    return {a[0], a[1], a[2]};
}
inline F4 yzx(F4 a) {
    return __builtin_shufflevector(a, a, 1, 2, 0, 3);
}
inline F4 zxy(F4 a) {
    return __builtin_shufflevector(a, a, 2, 0, 1, 3);
}
inline F4 splat(float s) {
    return F4{s, s, s, s};
}
inline float dot3(F4 a, F4 b) {
    const F4 p = a * b;
    return (p[0] + p[1]) + p[2];
}
// glm::cross(a, b) = (a.y·b.z − b.y·a.z, a.z·b.x − b.z·a.x, a.x·b.y − b.x·a.y).
inline F4 cross3(F4 a, F4 b) {
    return yzx(a) * zxy(b) - yzx(b) * zxy(a);
}
}  // namespace

template <int L>
void WheelModel::tyrePasses(const TyreCar* cars) {
    F4 v[L], w[L], m0[L], m1[L], m2[L];
    float invMass[L];
    TyreLane* lanes[L];
    size_t count[L], most = 0;
    for (int c = 0; c < L; ++c) {
        const BodyRecord& b = *cars[c].body;
        v[c] = f4(b.v);
        w[c] = f4(b.w);
        m0[c] = f4(b.invInertia[0]);
        m1[c] = f4(b.invInertia[1]);
        m2[c] = f4(b.invInertia[2]);
        invMass[c] = b.invMass;
        lanes[c] = lanes_.data() + cars[c].first;
        count[c] = cars[c].count;
        most = std::max(most, count[c]);
    }
    for (int it = 0; it < kWheelIterations; ++it) {
        for (size_t slot = 0; slot < most; ++slot) {
#pragma GCC unroll 4
            for (int c = 0; c < L; ++c) {
                if (slot >= count[c]) continue;
                TyreLane& l = lanes[c][slot];
                const float cap = l.brakeCap;
                const float accB = std::clamp(l.accB - l.omega * l.inertia, -cap, cap);
                l.omega += (accB - l.accB) / l.inertia;
                l.accB = accB;
                if (!l.hit) continue;
                const F4 rc = f4(l.rc), fwd = f4(l.fwd), side = f4(l.side);
                F4 vc = v[c] + cross3(w[c], rc);
                if (l.onBody) vc = vc - f4(l.groundVel);
                const float slipVel = dot3(vc, fwd) - l.omega * l.radius;
                const float latVel = dot3(vc, side);
                float pf = l.accF - slipVel / l.invMassF;
                float ps = l.accS - latVel / l.invMassS;
                if (!l.grips) {
                    pf = ps = 0;
                } else {
                    const float e =
                        (pf / l.limitF) * (pf / l.limitF) + (ps / l.limitS) * (ps / l.limitS);
                    // Without a branch: scaling by exactly 1 leaves both as they are.
                    const float sc = e > 1 ? 1 / std::sqrt(e) : 1.f;
                    pf *= sc;
                    ps *= sc;
                }
                const float df = pf - l.accF, ds = ps - l.accS;
                l.accF = pf;
                l.accS = ps;
                const F4 j = fwd * splat(df) + side * splat(ds);
                v[c] += j * splat(invMass[c]);
                const F4 t = cross3(rc, j);
                w[c] += (m0[c] * splat(t[0]) + m1[c] * splat(t[1])) + m2[c] * splat(t[2]);
                l.omega -= df * l.radius / l.inertia;
            }
        }
    }
    for (int c = 0; c < L; ++c) {
        cars[c].body->v = vec3(v[c]);
        cars[c].body->w = vec3(w[c]);
    }
}

// A kinematic chassis: no tyre forces, the brakes only slow the spin.
void WheelModel::holdBrakes(const Wheels& list, float h) {
    for (WheelRecord* wp : list) {
        PhysicsWheel& k = *wp->comp;
        const float brake = std::max(0.f, k.brakeTorque) * h / wp->inertia;
        k.omega_ = std::fabs(k.omega_) <= brake ? 0.f : k.omega_ - math::sign(k.omega_) * brake;
    }
}

// What the wheels report for this step.
void WheelModel::report(BodyRecord& b, const Wheels& list) {
    for (WheelRecord* wp : list) {
        WheelRecord& w = *wp;
        PhysicsWheel& k = *w.comp;
        k.grounded_ = w.hit;
        if (!w.hit) {
            k.hit_ = WheelHit{};
            w.slipVelF = w.slipVelS = 0;
            continue;
        }
        WheelHit hit;
        hit.point = w.point;
        hit.normal = w.normal;
        hit.force = w.load;
        hit.forwardDir = w.fwd;
        hit.sidewaysDir = w.side;
        hit.collider = w.ground ? w.ground->comp : nullptr;
        if (!b.kinematic) {
            const Vec3 vc = pointVelocity(b, w.point) - groundVelocity(w);
            const float vl = glm::dot(vc, w.fwd), vs = glm::dot(vc, w.side);
            w.slipVelF = vl - k.omega_ * w.radius;
            w.slipVelS = vs;
            hit.forwardSlip = w.slipVelF / std::max(std::fabs(vl), 0.1f);
            hit.sidewaysSlip = std::atan2(vs, std::max(std::fabs(vl), 0.1f));
        }
        k.hit_ = hit;
    }
}

void WheelModel::integrate(const std::vector<std::unique_ptr<WheelRecord>>& wheels, float h) {
    for (auto& wp : wheels) {
        PhysicsWheel& k = *wp->comp;
        if (!wp->active) continue;
        k.rpm_ = k.omega_ * 60.f / (2 * math::kPi);
        // fmod leaves an angle within one turn as it is.
        const float turned = k.spinAngle_ + k.omega_ * h * math::kRad2Deg;
        k.spinAngle_ = std::fabs(turned) < 360.f ? turned : std::fmod(turned, 360.f);
        if (k.spinAngle_ < 0) k.spinAngle_ += 360.f;
    }
}

}  // namespace engine::physics_detail
