/*
 * Forwards each call unchanged to the portable conversions, so callers use the same engine names
 * whichever implementation sits behind them.
 */
#include "platform/core/float_text.h"

namespace engine {

char* shortestFloat(char* first, char* last, float value) {
    return portable::shortestFloat(first, last, value);
}

char* scientificFloat(char* first, char* last, float value, int decimals) {
    return portable::scientificFloat(first, last, value, decimals);
}

bool readFloat(const char* first, const char* last, float& value, const char*& end) {
    return portable::readFloat(first, last, value, end);
}

}  // namespace engine
