#include "frontend/MainMenu.h"

#include "frontend/front_helpers.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/scene_error.h"
#include "platform/ui/text_label.h"

void MainMenu::onStart() {
    const std::string coins = front::coinText();
    for (int i = 0; i < 5; ++i) engine::need(totalCoins, i, "totalCoins").text = coins;
}

// An address the scene left empty is a scene error; a malformed one is refused by the opener.
void MainMenu::open(const std::string& url, const char* field) {
    if (url.empty()) engine::missingReference(field);
    engine().service<engine::Device>().openURL(url);
}

void MainMenu::MG() {
    open(developerPageUrl, "developerPageUrl");
}

void MainMenu::PP() {
    open(privacyPolicyUrl, "privacyPolicyUrl");
}

void MainMenu::RU() {
    open(gamePageUrl, "gamePageUrl");
}

void MainMenu::OGL() {
    open(otherGameUrl, "otherGameUrl");
}
