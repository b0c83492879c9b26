// The saved-progress keys: every key the game reads or writes in PrefsStore, in one place.
//
// Fixed keys are named here; composed keys are a prefix immediately followed by the decimal
// digits of a 0-based index ("Level3", "Vehicle0"). Every component names its keys from this
// header rather than spelling them out again.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/log.h"

namespace keys {

// Campaign, garage and settings.
inline constexpr std::string_view TotalCash = "TotalCash";
inline constexpr std::string_view VehiclePrefix = "Vehicle";  // + vehicle index: 1 = owned
inline constexpr std::string_view SelectMode = "SelectMode";  // 0 = mode 1, 1 = mode 2
inline constexpr std::string_view ModeChange = "ModeChange";  // 1 = drift, 2 = simple
inline constexpr std::string_view MyControl = "MyControl";    // 1 = steering wheel, 0 = buttons
inline constexpr std::string_view LevelPrefix = "Level";      // + mode-1 level index: 1 = finished
inline constexpr std::string_view LevelM2Prefix = "LevelM2";  // + mode-2 level index: 1 = finished
inline constexpr std::string_view FreeDriveBest =
    "FreeDriveBest";  // best drift total of a test drive

// Arcade mode (defaults of the components' key-name settings).
inline constexpr std::string_view HighScoreSuffix = "_HighScore";  // scene name + suffix
inline constexpr std::string_view Money = "Money";
inline constexpr std::string_view CurrentPlayer = "CurrentPlayer";
inline constexpr std::string_view Van1Unlock = "Van1Unlock";
inline constexpr std::string_view TimesOfDay = "TimesOfDay";
inline constexpr std::string_view SoundVolume = "SoundVolume";  // the one real-valued key

// Prefix + decimal index: composed("Level", 3) == "Level3".
// Indices come from the cross-scene selections and are never negative in play. Should one be,
// an error line is written and the key keeps its minus sign ("Level-1"): that key matches no
// real entry, so a bad selection can never mark or read another level's or vehicle's progress.
inline std::string composed(std::string_view prefix, int index) {
    std::string key(prefix);
    if (index < 0)
        engine::log::error("Negative index " + std::to_string(index) + " in progress key " + key);
    key += std::to_string(index);
    return key;
}

// The arcade best-score key of a scene: "Road1" -> "Road1_HighScore".
inline std::string highScoreKey(std::string_view sceneName) {
    std::string key(sceneName);
    key += HighScoreSuffix;
    return key;
}

}  // namespace keys
