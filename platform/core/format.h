// Number → text for labels, with the engine's invariant rules: "." is the decimal point and
// "," separates groups of three, whatever the machine's locale.
//
// Reals are float32: a value is first cut to 7 significant digits, then rounded to the
// pattern's decimals with halves away from zero (1.05f, stored as 1.0499999523, reads
// "1.1" with one decimal). Doubles are narrowed to float first, as the engine stores them.
// int values are exact (a float holding 123456789 keeps 7 digits: "123456800"). A value
// that rounds to zero prints without a sign.
//
// Patterns:
//   custom   "0" forced digit, "#" optional digit, "." decimal point, "," between integer
//            placeholders turns on grouping (a "," elsewhere is ignored). The integer
//            placeholders from the leftmost "0" up to the point give the minimum of integer
//            digits; each placeholder after the point is one decimal, a trailing "#" one
//            that is dropped when it is a zero. Characters before the first placeholder or
//            after the last one are copied as they are ('...' or "..." quote placeholder
//            characters, "\" escapes one); others amid the placeholders are dropped.
//            "0,000", "###,###,##0.0", "00", "0.0' km/h'", ...
//   standard "F<n>" fixed with n decimals (n defaults to 2), "N<n>" the same with groups,
//            "D<n>" whole number with at least n digits; the letter in either case.
//   ""/"G"   the same as decimalText.
// Infinities read "Infinity"/"-Infinity" and NaN reads "NaN" under every pattern.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::string formatNumber(float value, std::string_view pattern);
std::string formatNumber(double value, std::string_view pattern);
std::string formatNumber(int value, std::string_view pattern);

// Plain text of a number. Whole: "-" and digits, no groups. Real: the shortest text of at
// most 7 significant digits; fixed notation for decimal exponents −4 to 6, otherwise
// "d.ddddddE±XX" with trailing zeros dropped (1/3 → 0.3333333, 1e7 → 1E+07, 1e−5 → 1E-05).
std::string decimalText(int value);
std::string decimalText(float value);
std::string decimalText(double value);

}  // namespace engine
