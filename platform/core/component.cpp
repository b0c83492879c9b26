/*
 * Keeps a component's own state flags and hands scheduling to the Engine reached through its
 * object: routines, delayed calls and its place in the animation phase. Starting a routine by name
 * first looks it up in the type's operations and checks the argument. Calls that go through
 * engine() need object_ to be set, since it is dereferenced there without a test.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/recycler.h"
#include "platform/core/registry.h"

namespace engine {

Component::~Component() = default;

void* Component::operator new(std::size_t bytes) {
    return recycle::allocate(bytes);
}
void Component::operator delete(void* block, std::size_t bytes) noexcept {
    // The destructor is virtual, so bytes is the size of the most derived class, the same figure
    // operator new was given.
    recycle::release(block, bytes);
}

LifeToken makeLifeToken() {
    return std::allocate_shared<char>(recycle::Allocator<char>(), char(0));
}

void Component::restAnimation() {
    animationRests_ = true;
    if (object_) object_->engine().restingChanged();
}

void Component::wakeAnimation() {
    if (!animationRests_) return;
    animationRests_ = false;
    // A component that wakes before it was taken off the phase's list still has its place, so
    // clearing the flag is enough.
    if (offAnimation_ && object_) object_->engine().wakeAnimation(*this);
}

void Component::refreshLive() {
    // The result is stored, not worked out on reading, so this must run again after any of these
    // inputs changes.
    live_ = started_ && enabled_ && !removed_ && object_ && object_->activeInHierarchy();
}

Engine& Component::engine() const {
    return object_->engine();
}

std::string_view Component::typeName() const {
    return type_ ? std::string_view(type_->name) : std::string_view("Component");
}

void Component::setEnabled(bool enabled) {
    // Setting the same value again stops here, so the engine is told only of real changes.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) engine().componentEnabledChanged(*this, enabled);
}

bool Component::isActiveAndEnabled() const {
    // Unlike live_, this leaves out started_, so it can be true before onStart has run.
    return enabled_ && object_ && object_->activeInHierarchy() && !removed_;
}

RoutineHandle Component::startRoutine(Routine routine) {
    return engine().startRoutineFor(*this, std::move(routine), {}, false);
}

RoutineHandle Component::startRoutine(std::string_view name) {
    return startRoutine(name, Arg());
}

RoutineHandle Component::startRoutine(std::string_view name, const Arg& arg) {
    const OperationInfo* op = type_ ? type_->operation(name) : nullptr;
    if (!op || !op->routine) {
        log::error("routine '" + std::string(name) + "' not found on " + std::string(typeName()) +
                   " of '" + object_->path() + "'");
        return {};
    }
    // A flag or a real passes for a whole parameter, but the text "5" is refused, and so is the
    // empty Arg that the overload without an argument sends.
    if (op->param != ArgKind::None && !arg.convertibleTo(op->param)) {
        log::error("routine '" + std::string(name) + "' needs an argument");
        return {};
    }
    return engine().startRoutineFor(*this, op->makeRoutine(*this, arg), op->name, false);
}

RoutineHandle Component::startAsync(Routine routine) {
    return engine().startRoutineFor(*this, std::move(routine), {}, true);
}

void Component::stopRoutine(RoutineHandle handle) {
    engine().stopRoutine(*this, handle);
}
void Component::stopRoutine(std::string_view name) {
    engine().stopRoutinesNamed(*this, name);
}
void Component::stopAllRoutines() {
    engine().stopAllRoutines(*this, false);
}
bool Component::isRunning(RoutineHandle handle) const {
    return engine().isRoutineRunning(handle);
}

void Component::invoke(std::string_view operation, double seconds) {
    engine().addDelayedCall(*this, operation, seconds);
}
void Component::cancelInvoke(std::string_view operation) {
    engine().cancelDelayedCalls(*this, operation);
}
void Component::cancelInvoke() {
    // nullopt means no name was given, which keeps this call distinct from one naming an
    // operation.
    engine().cancelDelayedCalls(*this, std::nullopt);
}
bool Component::isInvoking(std::string_view operation) const {
    return engine().hasDelayedCall(*this, operation);
}

float Component::deltaTime() const {
    return engine().time().deltaTime;
}
double Component::time() const {
    return engine().time().time;
}

}  // namespace engine
