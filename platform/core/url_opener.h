// How an address that passed Device's http/https check is opened: the desktop starts the
// opener program with the address as its only argument (no shell), the browser opens it in a
// new tab. Internal to the engine (Device::openURL is the way in).
#pragma once

#include <string>

namespace engine {

bool openWithOpener(const std::string& program, const std::string& url);

}  // namespace engine
