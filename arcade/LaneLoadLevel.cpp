/*
 * Each request first goes through request() for the shared feedback and then schedules its Execute
 * operation by name, so the strings given to invoke must match the operation names. The Execute
 * operations read urlName, levelName or the current scene name when the delay ends, not when the
 * request is made.
 */
#include "arcade/LaneLoadLevel.h"

#include "arcade/LaneHelpers.h"
#include "platform/audio/audio_source.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace LaneRun {

void LaneLoadLevel::onStart() {
    // A source already set is kept; the tag is only the fallback, and finding nothing leaves the
    // requests silent.
    if (!soundSource)
        if (engine::SceneObject* s = engine().findWithTag(soundSourceTag)) soundSource = s->ref();
}

void LaneLoadLevel::request(bool sceneChange) {
    engine().setTimeScale(1);
    if (soundSource && soundLoad)
        detail::componentOf<engine::AudioSource>(*soundSource, "audio source")
            .playOneShot(soundLoad);
    if (sceneChange && transition) engine().instantiate(*transition);
}

void LaneLoadLevel::LoadURL() {
    request(false);
    invoke("ExecuteLoadURL", loadDelay);
}

void LaneLoadLevel::LoadLevel() {
    request(true);
    invoke("ExecuteLoadLevel", loadDelay);
}

void LaneLoadLevel::RestartLevel() {
    request(true);
    invoke("ExecuteRestartLevel", loadDelay);
}

void LaneLoadLevel::ScreenChange00() {
    engine().service<engine::Device>().setOrientation(engine::ScreenOrientation::LandscapeLeft);
}

void LaneLoadLevel::ExecuteLoadURL() {
    if (urlName.empty()) {
        engine::log::warning("LaneLoadLevel on '" + object().path() + "': no web address to open");
        return;
    }
    engine().service<engine::Device>().openURL(urlName);
}

void LaneLoadLevel::ExecuteLoadLevel() {
    engine().loadScene(levelName);
}

void LaneLoadLevel::ExecuteRestartLevel() {
    // Restarting means loading the running scene again by its own name.
    engine().loadScene(engine().sceneName());
}

}  // namespace LaneRun
