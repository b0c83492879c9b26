// MainMenu: the menu between the garage and the level-selection screens. It shows the coin
// balance in five labels and opens four web pages (the developer's store page, the privacy
// policy, this game's store page, another game's store page). The addresses are scene
// settings and go through the device's opener, which only takes http and https addresses.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"

namespace engine {
class TextLabel;
}

class MainMenu : public engine::Component {
  public:
    std::vector<engine::Ref<engine::TextLabel>> totalCoins;  // all five are written
    std::string developerPageUrl;
    std::string privacyPolicyUrl;
    std::string gamePageUrl;
    std::string otherGameUrl;

    void onStart() override;

    void MG();   // the developer's store page
    void PP();   // the privacy policy
    void RU();   // this game's store page
    void OGL();  // another game's store page

  private:
    void open(const std::string& url, const char* field);
};
