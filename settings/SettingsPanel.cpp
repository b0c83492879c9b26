/*
 * Shows and hides the settings panel and keeps its device rows and graphics note current. Open()
 * refreshes before showing, so stale rows are not seen; onFrame() refreshes again while the panel
 * is active. Both rely on system_, which onCreate() must have set.
 */
#include "settings/SettingsPanel.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/input/device_motion.h"
#include "platform/input/vibration.h"
#include "platform/store/prefs_store.h"
#include "settings/SettingsSystem.h"

namespace {
// Skips a null object, and calls setActive only on a change because refresh() comes here every
// frame.
void show(engine::SceneObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}
}  // namespace

void SettingsPanel::onCreate() {
    system_ = &engine().service<SettingsSystem>();
}

void SettingsPanel::Open() {
    refresh();
    show(panel.get(), true);
}

void SettingsPanel::Close() {
    show(panel.get(), false);
}

void SettingsPanel::CentreTilt() {
    // Before the first sensor reading lastRoll() is 0, so this stores 0.
    engine::PrefsStore::SetFloat(settings_keys::TiltCentre, system_->lastRoll());
}

void SettingsPanel::onFrame() {
    const engine::SceneObject* p = panel.get();
    if (p && p->activeInHierarchy()) refresh();
}

void SettingsPanel::refresh() {
    const bool tilt = engine().service<engine::DeviceMotion>().available();
    const bool vibration = engine().service<engine::Vibration>().available();
    for (auto& r : tiltRows) show(r.get(), tilt);
    for (auto& r : vibrationRows) show(r.get(), vibration);
    if (engine::TextLabel* l = graphicsNote.get()) {
        std::string text;
        if (system_->current().graphics == GameSettings::Auto) {
            text = "AUTO PICKED ";
            text += GameSettings::graphicsName(system_->autoPick());
        }
        if (l->text != text) l->text = std::move(text);
    }
}
