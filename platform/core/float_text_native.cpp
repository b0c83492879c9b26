/*
 * Hands each conversion to the standard library's to_chars and from_chars and turns their error
 * code into nullptr or false. A failed readFloat still reports where it stopped and leaves value
 * as it was.
 */
#include <charconv>

#include "platform/core/float_text.h"

namespace engine {

char* shortestFloat(char* first, char* last, float value) {
    auto [ptr, ec] = std::to_chars(first, last, value);
    return ec == std::errc() ? ptr : nullptr;
}

char* scientificFloat(char* first, char* last, float value, int decimals) {
    auto [ptr, ec] = std::to_chars(first, last, value, std::chars_format::scientific, decimals);
    return ec == std::errc() ? ptr : nullptr;
}

bool readFloat(const char* first, const char* last, float& value, const char*& end) {
    auto [ptr, ec] = std::from_chars(first, last, value);
    end = ptr;
    return ec == std::errc();
}

}  // namespace engine
