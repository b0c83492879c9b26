// Host labels in their ASCII form, as the name system knows them.
//
// A label holding letters outside ASCII is written "xn--" followed by its punycode encoding
// (RFC 3492's Bootstring with the punycode parameters), after lower-casing. Lower-casing
// covers ASCII, Latin-1, Latin Extended-A, modern Greek and basic Cyrillic capitals; letters of
// other scripts are encoded as written (CJK and most other scripts have no case). Written here
// rather than taken from a library so that the browser build runs the same code.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The label's ASCII form: `label` lower-cased, as is when it is all ASCII, else "xn--" and
// its punycode. Code points must be valid (no surrogates, at most U+10FFFF).
std::string asciiLabel(std::u32string_view label);

// RFC 3492 punycode of `input`: its ASCII code points, a '-' when there were any, then the
// encoded insertions of the others. Empty only for an empty input.
std::string punycodeEncode(std::u32string_view input);

}  // namespace engine
