/*
 * Writes the value map as JSON text by hand and reads it back through nlohmann's SAX callbacks, so
 * no document tree is built. decode() hands the parser a Reader, which tracks nesting depth, fills
 * the Decoded it refers to and counts the entries it cannot take. The verdict comes only after the
 * parse, because "format" may follow "values" in the text. A callback that returns false stops the
 * parse, and the first error recorded is kept. A Corrupt result carries no values.
 */
#include "platform/store/store_format.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/float_text.h"

namespace engine::store_format {

namespace {

std::uint32_t floatBits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Copies the pattern rather than converting the number: 2143289344 has to come back as a NaN, not
// as a float near 2.1e9.
float bitsFloat(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Bytes from 0x80 up are copied as they are, so the text must already be valid UTF-8; encode()
// checks that before calling.
void appendQuoted(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    // The loop variable is unsigned because a signed char would make bytes from 0x80 up negative,
    // and they would then pass the c < 0x20 test below.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void appendValue(std::string& out, const StoreValue& v) {
    if (const int* i = std::get_if<int>(&v)) {
        out += "{\"int\": ";
        out += std::to_string(*i);
        out += '}';
        return;
    }
    float f = std::get<float>(v);
    // JSON has no number for infinity or NaN, so the bit pattern is written as an integer;
    // +infinity becomes 2139095040.
    if (!std::isfinite(f)) {
        out += "{\"float_bits\": ";
        out += std::to_string(floatBits(f));
        out += '}';
        return;
    }
    char buf[64];
    char* end = engine::shortestFloat(buf, buf + sizeof buf, f);  // shortest round-trip text
    std::string_view text(buf, end ? static_cast<std::size_t>(end - buf) : 0);
    out += "{\"float\": ";
    out += text;
    // Without "." or an exponent a JSON reader takes the number as an integer ("-0" would
    // lose its sign).
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
    out += '}';
}

// Streaming reader of the layout described in the header.
class Reader {
  public:
    explicit Reader(Decoded& d) : d_(d) {}

    // Null, booleans, strings and binary pass as kind Other, which no known field accepts; an
    // unknown top-level field may still hold one.
    bool null() { return scalar(Scalar{}); }
    bool boolean(bool) { return scalar(Scalar{}); }
    bool number_integer(std::int64_t v) {
        Scalar s;
        s.kind = Scalar::Int;
        s.i = v;
        return scalar(s);
    }
    // The parser reports non-negative integers here and negative ones through number_integer, so
    // both are brought to the same Int kind.
    bool number_unsigned(std::uint64_t v) {
        Scalar s;
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            s.kind = Scalar::Int;
            s.i = static_cast<std::int64_t>(v);
        } else {
            s.kind = Scalar::BigUnsigned;
        }
        return scalar(s);
    }
    bool number_float(double v, const std::string& raw) {
        Scalar s;
        s.kind = Scalar::Float;
        // Points into the parser's own string, which is good only during this callback; field()
        // uses it before the callback returns.
        s.raw = &raw;
        s.d = v;
        return scalar(s);
    }
    bool string(std::string&) { return scalar(Scalar{}); }
    bool binary(nlohmann::json::binary_t&) { return scalar(Scalar{}); }

    // The depth tells which level a name belongs to. Names inside skipped content are dropped so
    // that they cannot overwrite the ones still in use.
    bool key(std::string& k) {
        if (skipping_) return true;
        if (depth_ == 1)
            rootKey_ = k;
        else if (depth_ == 2)
            entryKey_ = k;
        else if (depth_ == 3)
            fieldKey_ = k;
        return true;
    }

    bool start_object(std::size_t) { return begin(true); }
    bool start_array(std::size_t) { return begin(false); }
    bool end_object() { return end(); }
    bool end_array() { return end(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& ex) {
        if (d_.error.empty()) d_.error = std::string("not valid JSON: ") + ex.what();
        return false;
    }

    bool sawFormat = false;
    bool sawValues = false;
    std::size_t malformed = 0;  // entries in "values" that are not of our layout

  private:
    struct Scalar {
        enum Kind { Other, Int, BigUnsigned, Float } kind = Other;
        std::int64_t i = 0;
        double d = 0;  // the parser's double reading of a Float
        const std::string* raw = nullptr;
    };
    // An entry counts only if typed is exactly 1 when it closes: {} gives 0 and {"int": 1,
    // "float": 2.0} gives 2, and both are malformed.
    struct Entry {
        int typed = 0;  // how many of "int", "float", "float_bits"
        bool bad = false;
        StoreValue value;
    };

    bool fail(std::string why) {
        if (d_.error.empty()) d_.error = std::move(why);
        return false;
    }

    // Remembers the depth outside the skipped container. For an unknown top-level [[1]], skipBase_
    // is 1 and depth_ goes 2, 3, 2, 1; the skip ends on reaching 1.
    void startSkip() {
        skipping_ = true;
        skipBase_ = depth_;
        ++depth_;
    }

    bool begin(bool object) {
        if (skipping_) {
            ++depth_;
            return true;
        }
        switch (depth_) {
            case 0:
                if (!object) return fail("the file is not a JSON object");
                depth_ = 1;
                return true;
            case 1:
                if (rootKey_ == "values") {
                    if (!object) return fail("\"values\" is not an object");
                    sawValues = true;
                    depth_ = 2;
                    return true;
                }
                if (rootKey_ == "format") return fail("\"format\" is not an integer");
                startSkip();
                return true;
            case 2:
                if (object) {
                    // Starts afresh so that typed and bad from the previous entry do not carry
                    // over.
                    entry_ = Entry{};
                    depth_ = 3;
                    return true;
                }
                ++malformed;
                startSkip();
                return true;
            default:  // a compound value inside an entry
                entry_.bad = true;
                startSkip();
                return true;
        }
    }

    bool end() {
        // Lowered first, so the tests below see the level returned to: 2 after an entry, 1 after
        // "values", 0 after the root.
        --depth_;
        if (skipping_) {
            if (depth_ == skipBase_) skipping_ = false;
            return true;
        }
        if (depth_ == 2) {  // an entry closed
            if (entry_.bad || entry_.typed != 1)
                ++malformed;
            else
                d_.values.insert_or_assign(entryKey_, entry_.value);
        }
        return true;
    }

    bool scalar(const Scalar& s) {
        if (skipping_) return true;
        switch (depth_) {
            case 0:
                return fail("the file is not a JSON object");
            case 1:
                if (rootKey_ == "format") {
                    if (s.kind != Scalar::Int || s.i < std::numeric_limits<int>::min() ||
                        s.i > std::numeric_limits<int>::max())
                        return fail("\"format\" is not an integer");
                    d_.format = static_cast<int>(s.i);
                    sawFormat = true;
                } else if (rootKey_ == "values") {
                    return fail("\"values\" is not an object");
                }
                return true;
            case 2:
                // Counted instead of failing, since the format may not be known yet: decode()
                // rejects format 1 for it but tolerates it in a newer one.
                ++malformed;
                return true;
            default:
                field(s);
                return true;
        }
    }

    // Accepted values return early; an unknown name, a wrong kind or a number out of range falls
    // through to the last line and spoils the entry.
    void field(const Scalar& s) {
        if (fieldKey_ == "int") {
            if (s.kind == Scalar::Int && s.i >= std::numeric_limits<int>::min() &&
                s.i <= std::numeric_limits<int>::max()) {
                entry_.value = static_cast<int>(s.i);
                ++entry_.typed;
                return;
            }
        } else if (fieldKey_ == "float") {
            if (s.kind == Scalar::Float) {
                // Parsed from the raw text because narrowing the parser's double would round twice
                // and could change the last bit.
                float f = 0;
                const char* first = s.raw->data();
                const char* last = first + s.raw->size();
                const char* ptr = first;
                bool ok = engine::readFloat(first, last, f, ptr);
                // Some older libraries report a subnormal result as out of range: take the
                // double reading then (it rounds to the same float for text we wrote).
                if (!ok && ptr == last && std::isfinite(s.d) &&
                    std::fabs(s.d) < static_cast<double>(std::numeric_limits<float>::min())) {
                    f = static_cast<float>(s.d);
                    ok = true;
                }
                // The whole text must be consumed and the result finite, so 1e39, too large for a
                // float, makes the entry bad.
                if (ok && ptr == last && std::isfinite(f)) {
                    entry_.value = f;
                    ++entry_.typed;
                    return;
                }
            } else if (s.kind == Scalar::Int) {  // hand-edited "1" instead of "1.0"
                // Integers beyond 2^24 may round here: 16777217 becomes 16777216.
                entry_.value = static_cast<float>(s.i);
                ++entry_.typed;
                return;
            }
        } else if (fieldKey_ == "float_bits") {
            // The range check keeps the cast lossless. Patterns of finite floats are accepted too,
            // so 1065353216 reads as 1.0.
            if (s.kind == Scalar::Int && s.i >= 0 && s.i <= 0xFFFFFFFFll) {
                entry_.value = bitsFloat(static_cast<std::uint32_t>(s.i));
                ++entry_.typed;
                return;
            }
        }
        entry_.bad = true;
    }

    Decoded& d_;
    // 0 is outside the root, 1 in the root, 2 in "values" and 3 in an entry; while skipping_ is
    // set it only counts nesting.
    int depth_ = 0;
    bool skipping_ = false;
    int skipBase_ = 0;
    // Each name stays until the next key at its level, so entryKey_ is still right when end()
    // stores the entry.
    std::string rootKey_, entryKey_, fieldKey_;
    Entry entry_;
};

}  // namespace

bool validUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* e = p + s.size();
    // Tests the bound before reading, so a sequence cut off at the end fails without a read past
    // it.
    auto cont = [&](const unsigned char* q, unsigned char lo, unsigned char hi) {
        return q < e && *q >= lo && *q <= hi;
    };
    while (p < e) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (!cont(p + 1, 0x80, 0xBF)) return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // After E0 a second byte below A0 would be overlong; after ED one above 9F would be a
            // surrogate (ED A0 80 is U+D800).
            unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            if (!cont(p + 1, lo, hi) || !cont(p + 2, 0x80, 0xBF)) return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // F0 needs at least 90 to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
            unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            if (!cont(p + 1, lo, hi) || !cont(p + 2, 0x80, 0xBF) || !cont(p + 3, 0x80, 0xBF))
                return false;
            p += 4;
        } else {
            // Stray continuation bytes, the overlong leads C0 and C1, and F5 upwards end here.
            return false;
        }
    }
    return true;
}

bool sameValue(const StoreValue& a, const StoreValue& b) {
    // Must come first: std::get<int>(b) throws if b holds a float.
    if (a.index() != b.index()) return false;
    if (const int* i = std::get_if<int>(&a)) return *i == std::get<int>(b);
    // By bits, 0.0 and -0.0 differ, while a NaN equals itself.
    return floatBits(std::get<float>(a)) == floatBits(std::get<float>(b));
}

std::string encode(const StoreValueMap& values, std::vector<std::string>* leftOut) {
    std::string out;
    out.reserve(40 + values.size() * 40);
    out += "{\n  \"format\": ";
    out += std::to_string(kFormat);
    out += ",\n  \"values\": {";
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!validUtf8(key)) {
            if (leftOut) leftOut->push_back(key);
            continue;
        }
        // The separator goes before an entry, and first changes only once one is written, so a
        // left-out key leaves no stray comma.
        out += first ? "\n    " : ",\n    ";
        first = false;
        appendQuoted(out, key);
        out += ": ";
        appendValue(out, value);
    }
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

Decoded decode(std::string_view text) {
    Decoded d;
    Reader reader(d);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &reader);
    } catch (const std::exception& ex) {  // allocation failure or a parser surprise
        if (d.error.empty()) d.error = std::string("not readable: ") + ex.what();
        ok = false;
    }
    if (!ok) {
        d.status = Decoded::Status::Corrupt;
        if (d.error.empty()) d.error = "not valid JSON";
        // Entries read before the failure are already stored; half a save must not pass for a
        // whole one.
        d.values.clear();
        return d;
    }
    if (!reader.sawFormat) {
        d.status = Decoded::Status::Corrupt;
        d.error = "no \"format\" field";
        d.values.clear();
    } else if (d.format < 1) {
        d.status = Decoded::Status::Corrupt;
        d.error = "unknown format " + std::to_string(d.format);
        d.values.clear();
    } else if (d.format == kFormat) {
        if (!reader.sawValues) {
            d.status = Decoded::Status::Corrupt;
            d.error = "no \"values\" object";
        } else if (reader.malformed > 0) {
            d.status = Decoded::Status::Corrupt;
            d.error = std::to_string(reader.malformed) + " malformed entries in \"values\"";
        } else {
            d.status = Decoded::Status::Ok;
        }
        // In format 1 a single malformed entry discards all the values.
        if (d.status != Decoded::Status::Ok) d.values.clear();
    } else if (!reader.sawValues) {
        d.status = Decoded::Status::Incompatible;
        d.error = "format " + std::to_string(d.format) + " has no \"values\" object";
    } else {
        d.status = Decoded::Status::Newer;
        d.skipped = reader.malformed;
    }
    return d;
}

}  // namespace engine::store_format
