#include <emscripten.h>

#include "platform/core/url_opener.h"

namespace engine {

// The page opens the address in a new tab, with no link back to the game's page. Under node
// (the headless programs) there is no window: nothing opens.
bool openWithOpener(const std::string&, const std::string& url) {
    // JavaScript inside: the formatter would split its operators.
    // clang-format off
    return EM_ASM_INT({
        if (typeof window === 'undefined') return 0;
        return window.open(UTF8ToString($0), '_blank', 'noopener,noreferrer') ? 1 : 0;
    }, url.c_str()) != 0;
    // clang-format on
}

}  // namespace engine
