#include "platform/core/device.h"

#include "platform/core/log.h"
#include "platform/core/url_opener.h"

namespace engine {

const char* orientationName(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait: return "Portrait";
        case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight: return "LandscapeRight";
        case ScreenOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
        case ScreenOrientation::AutoRotation: return "AutoRotation";
    }
    return "?";
}

bool Device::isOpenableUrl(std::string_view url) {
    std::string_view rest;
    if (url.substr(0, 7) == "http://") rest = url.substr(7);
    else if (url.substr(0, 8) == "https://") rest = url.substr(8);
    else return false;
    // A host must follow the scheme; "-" first would read as an option to the opener.
    if (rest.empty() || rest.front() == '/' || rest.front() == '-') return false;
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch == 0x7f) return false;  // spaces and control characters
    return true;
}

bool Device::openURL(std::string_view url) {
    if (!isOpenableUrl(url)) {
        std::string shown;
        for (unsigned char ch : url.substr(0, 200)) shown += (ch < 0x20 || ch == 0x7f) ? '?' : static_cast<char>(ch);
        log::error("refusing to open address '" + shown + "': only http and https addresses are opened");
        return false;
    }
    opened_.emplace_back(url);
    if (!openerEnabled_) return true;
    openWithOpener(opener_, std::string(url));
    return true;
}

}  // namespace engine
