// Float text: the shortest text that reads back as the same float, a fixed number of
// significant digits, and reading a float back, with one result on every platform.
//
// shortestFloat writes what std::to_chars(float) writes: the fewest significant digits that
// read back as exactly this float (the nearest of them to its exact value), in fixed or
// scientific form ("1e+07", "1.5e-05"), whichever is shorter, fixed on a tie. Every finite
// float, subnormals included, reads back bit for bit. scientificFloat is "%.Ne" of the
// float's exact value. readFloat takes std::from_chars's general form (an optional "-",
// digits with an optional ".", an optional exponent; "inf" and "nan" too) and reports where
// it stopped; false when there is no number there or it is out of range.
//
// The desktop uses its library's own conversions (float_text_native.cpp); a library without
// them uses the portable one (float_text.cpp), which the tests hold to the native results.
#pragma once

#include <cstddef>

namespace engine {

// Returns the end of the text written into [first, last) (no terminator), or nullptr when
// it does not fit (64 characters always do).
char* shortestFloat(char* first, char* last, float value);
char* scientificFloat(char* first, char* last, float value, int decimals);
bool readFloat(const char* first, const char* last, float& value, const char*& end);

namespace portable {
char* shortestFloat(char* first, char* last, float value);
char* scientificFloat(char* first, char* last, float value, int decimals);
bool readFloat(const char* first, const char* last, float& value, const char*& end);
}  // namespace portable

}  // namespace engine
