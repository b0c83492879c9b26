/*
 * Registers SettingsPanel by name, with its object references as fields and its three public
 * actions as operations.
 */
#include "settings/settings_types.h"

#include "platform/core/registry_builder.h"
#include "settings/SettingsPanel.h"

void registerSettingsTypes(engine::TypeRegistry& registry) {
    // The strings are independent of the C++ names, so renaming a member leaves them unchanged.
    engine::registerType<SettingsPanel>(registry, "SettingsPanel")
        .field("panel", &SettingsPanel::panel)
        .field("tiltRows", &SettingsPanel::tiltRows)
        .field("vibrationRows", &SettingsPanel::vibrationRows)
        .field("graphicsNote", &SettingsPanel::graphicsNote)
        .op("Open", &SettingsPanel::Open)
        .op("Close", &SettingsPanel::Close)
        .op("CentreTilt", &SettingsPanel::CentreTilt);
}
