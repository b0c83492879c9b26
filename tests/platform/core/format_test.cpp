/*
 * Checks number formatting through tables of a pattern, a value and the exact text wanted. The
 * tables fix one chain of steps: a float is first taken at seven significant digits, then rounded
 * at the pattern's last place with halves going away from zero, then padded and grouped. An int
 * skips the first step and keeps all its digits, while a double is narrowed to a float before
 * anything else. One test repeats calls in several orders, because text kept from an earlier call
 * must not leak into a different one.
 */
#include "platform/core/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace engine {
namespace {

// The value is a float, so whole values in these tables take the float path; ints have a row type
// of their own further down.
struct Row {
    const char* pattern;
    float value;
    const char* want;
};

// A 0 prints a digit even when the number has none there, while a # prints only needed digits:
// 1234 in ###,###,000 is 1,234 but 0 is 000. Grouping runs through padding too, so 850 in 0,000 is
// 0,850. A minus sign is dropped when nothing but zeros remains, as with -0.4 in 0. Quoted text
// and a character after a backslash are copied as they are.
TEST(FormatNumber, CustomPatternsOfTheLabels) {
    for (Row r : {
             // The first entry has to name Row: the list's element type is deduced from it, and
             // the bare braces after it are converted to that type.
             Row{"0,000", 850, "0,850"},
             {"0,000", 5, "0,005"},
             {"0,000", 849.5f, "0,850"},
             {"0,000", 1234.5f, "1,235"},
             {"0,000", 1234567.f, "1,234,567"},
             {"0,000", -850, "-0,850"},
             {"0,000", 999.5f, "1,000"},
             {"###,###,000", 0, "000"},
             {"###,###,000", 7.5f, "008"},
             {"###,###,000", 1234, "1,234"},
             {"###,###,000", 123456789.f, "123,456,800"},  // a float keeps 7 digits
             {"###,###,##0.0", 0, "0.0"},
             {"###,###,##0.0", 1, "1.0"},
             {"###,###,##0.0", 1.05f, "1.1"},
             {"###,###,##0.0", 12345.67f, "12,345.7"},
             {"###,###,##0.0", 9.96f, "10.0"},
             {"###,##0", 0, "0"},
             {"###,##0", 44.5f, "45"},
             {"###,##0", 1234, "1,234"},
             {"0", 1000, "1000"},
             {"0", 2.5f, "3"},
             {"0", 0.4f, "0"},
             {"0", -2.5f, "-3"},
             {"0", -0.4f, "0"},
             {"0", -0.f, "0"},
             {"00", 0, "00"},
             {"00", 5, "05"},
             {"00", 100, "100"},
             {"#0.0", 1.05f, "1.1"},
             {"0.00", 1.005f, "1.01"},  // 1.00499999 is 1.005000 at 7 digits
             {"0.0", -0.05f, "-0.1"},
             {"0.0", -0.04f, "0.0"},
             {"0.0", 0.000123f, "0.0"},
             {"#00", 5, "05"},
             {"0.##", 1.5f, "1.5"},
             {"0.##", 1, "1"},
             {"0.##", 1.256f, "1.26"},
             {"Total: 000", 7, "Total: 007"},
             {"0.0' km/h'", 12.34f, "12.3 km/h"},
             {"\\#0", 5, "#5"},
             {"'0'0", 5, "05"},
         }) {
        EXPECT_EQ(formatNumber(r.value, r.pattern), r.want) << r.pattern << " " << r.value;
    }
}

// Labels format the same few patterns every frame, and the text of a pattern and value is
// kept: the same call must read the same text in any order, with more patterns in use than
// are kept, for an int and a float with the same bits, and for patterns too long to keep.
TEST(FormatNumber, RepeatedCallsReadTheSameTextInAnyOrder) {
    // The quotes keep the words out of the pattern, so its number part is just ###,##0.00.
    const std::string longPattern =
        "'a label with a long text before its number: '###,##0.00' units'";
    const struct {
        std::string pattern;
        float value;
        const char* want;
    } rows[] = {
        {"0,000", 850, "0,850"},
        {"###,###,000", 1234, "1,234"},
        {"###,###,##0.0", 1.05f, "1.1"},
        {"###,##0", 44.5f, "45"},
        {"0", 2.5f, "3"},
        {"0", -0.f, "0"},
        {"00", 5, "05"},
        {"0.##", 1.256f, "1.26"},
        {"Total: 000", 7, "Total: 007"},
        {"0.0' km/h'", 12.34f, "12.3 km/h"},
        {"F1", 2.25f, "2.3"},
        {"N0", 1234567.f, "1,234,567"},
        {"'no number'", 3, "no number"},
        {longPattern, 1234.5f, "a label with a long text before its number: 1,234.50 units"},
    };
    const size_t n = std::size(rows);
    // Each pass makes 42 calls over the 14 rows. In the last pass i / 2 runs from 0 to 20, so all
    // rows come up twice in a row and the first seven then do so again.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < 3 * n; ++i) {
            // Forwards, backwards, then each row twice in a row.
            const size_t k = pass == 0 ? i % n : pass == 1 ? n - 1 - i % n : (i / 2) % n;
            EXPECT_EQ(formatNumber(rows[k].value, rows[k].pattern), rows[k].want)
                << rows[k].pattern;
        }
    // 1.0f and the int 1065353216 have the same bits.
    for (int i = 0; i < 2; ++i) {
        // The second round meets whatever the first one left behind. If kept text were looked up
        // by the value's bits and the pattern alone, the int call would get the float's "1".
        EXPECT_EQ(formatNumber(1.f, "###,##0"), "1");
        EXPECT_EQ(formatNumber(1065353216, "###,##0"), "1,065,353,216");
    }
    // The same text from another string.
    std::string pattern = "0.0";
    EXPECT_EQ(formatNumber(1.5f, pattern), "1.5");
    // The edit leaves the string's address and length alone, so a lookup by either would find the
    // old pattern. 1.5 reads the same under 0.0 and 0.#, and it is the value 1 that tells them
    // apart: "1.0" before, "1" now.
    pattern[2] = '#';
    EXPECT_EQ(formatNumber(1.5f, pattern), "1.5");
    EXPECT_EQ(formatNumber(1.f, pattern), "1");
}

// The digits after the letter are decimals for F and N, and the least number of whole digits for
// D. F alone gives two decimals, and a small f works like the capital. N groups by thousands where
// F does not. The empty format and G give the plain text, which changes to an exponent at 1E+07.
TEST(FormatNumber, StandardFormats) {
    for (Row r : {
             Row{"F0", 2.5f, "3"},
             {"F1", 1.05f, "1.1"},
             {"F2", 1, "1.00"},
             {"F", 3.14159f, "3.14"},
             {"f1", -0.04f, "0.0"},
             {"F1", 1234567.f, "1234567.0"},
             {"N1", 12345.67f, "12,345.7"},
             {"N0", -1234567.f, "-1,234,567"},
             {"D3", 5, "005"},
             {"", 0.25f, "0.25"},
             {"G", 1e7f, "1E+07"},
         }) {
        EXPECT_EQ(formatNumber(r.value, r.pattern), r.want) << r.pattern << " " << r.value;
    }
}

// 16777217 is 2^24 + 1, the first whole number a float cannot hold, so this row fails if an int
// passes through a float. INT_MIN has no positive counterpart in an int, so its digits cannot be
// had by simply negating it. In D4 the sign is not counted as a digit: -42 is -0042.
TEST(FormatNumber, WholeNumbersAreExact) {
    struct IntRow {
        const char* pattern;
        int value;
        const char* want;
    };
    for (IntRow r : {
             IntRow{"###,###,000", 123456789, "123,456,789"},
             {"0", 16777217, "16777217"},
             {"0,000", INT_MIN, "-2,147,483,648"},
             {"00", 7, "07"},
             {"0.0", 7, "7.0"},
             {"F2", -3, "-3.00"},
             {"D4", -42, "-0042"},
             {"", -5, "-5"},
         }) {
        EXPECT_EQ(formatNumber(r.value, r.pattern), r.want) << r.pattern << " " << r.value;
    }
}

// 123456789.0 shows the narrowing: as a float it is 123456792, which at seven digits is 123456800.
// Formatted as a double it would keep its last digits.
TEST(FormatNumber, DoublesAreNarrowedToFloatFirst) {
    EXPECT_EQ(formatNumber(1.05, "0.0"), "1.1");
    EXPECT_EQ(formatNumber(123456789.0, "0"), "123456800");
}

// Infinities and NaN have no digits to lay out, so the pattern has no effect on the text.
TEST(FormatNumber, NonFiniteValues) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(formatNumber(inf, "0,000"), "Infinity");
    EXPECT_EQ(formatNumber(-inf, "F2"), "-Infinity");
    EXPECT_EQ(formatNumber(std::nanf(""), "0"), "NaN");
}

TEST(DecimalText, WholeAndRealNumbers) {
    EXPECT_EQ(decimalText(0), "0");
    EXPECT_EQ(decimalText(-1234567), "-1234567");
    EXPECT_EQ(decimalText(INT_MIN), "-2147483648");

    struct RealRow {
        float value;
        const char* want;
    };
    // Plain digits are used from 0.0001 up to 9999999, and an exponent of at least two digits
    // outside that. Rounding to seven digits starts from the float's exact value: the largest
    // float is 3.40282347E+38 and gives 3.402823, where rounding its short form 3.4028235 again
    // could give 3.402824.
    for (RealRow r : {
             RealRow{1.f / 3.f, "0.3333333"},
             {1e7f, "1E+07"},
             {1e-5f, "1E-05"},
             {1e-4f, "0.0001"},
             {0.1f, "0.1"},
             {100, "100"},
             {-2.5f, "-2.5"},
             {1234567.f, "1234567"},
             {9999999.f, "9999999"},
             {12345678.f, "1.234568E+07"},
             {1.5e-10f, "1.5E-10"},
             {3.4028235e38f, "3.402823E+38"},
             {-0.f, "0"},
             {1.05f, "1.05"},
         }) {
        EXPECT_EQ(decimalText(r.value), r.want) << r.value;
    }
    EXPECT_EQ(decimalText(0.1 + 0.2), "0.3");  // a double is shown as the float it is stored as
    EXPECT_EQ(decimalText(std::numeric_limits<float>::infinity()), "Infinity");
}

}  // namespace
}  // namespace engine
