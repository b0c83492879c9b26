// PrefsStore, MemoryStore and FileStore: values, the file format, recovery and write failures.
#include "platform/store/prefs_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "support/store_helpers.h"

using namespace engine;
using namespace testsupport;

namespace {

// Counts lines at exactly this level, each match adding 1, so a warning never shows up in an error
// count. Tests use it to show that repeated failures are logged once.
int countLevel(const log::Capture& cap, log::Level level) {
    int n = 0;
    for (const auto& l : cap.lines()) n += l.level == level;
    return n;
}

std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Builds the error that a fault hook returns to make an operation fail. The hooks return a
// default-constructed std::error_code, which means no error, to let the operation go ahead.
std::error_code err(std::errc e) {
    return std::make_error_code(e);
}

// "k<i>" (built by append: GCC 12 warns falsely about "k" + std::to_string(i)).
std::string keyName(std::size_t i) {
    std::string k = "k";
    k += std::to_string(i);
    return k;
}

// Each test starts and ends with the default process-wide backend.
class PrefsStoreTest : public ::testing::Test {
  protected:
    // The backend is shared by the whole process, so values or a temporary FileStore left by one
    // test would otherwise be seen by the next.
    void SetUp() override { PrefsStore::use(nullptr); }
    void TearDown() override { PrefsStore::use(nullptr); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values, defaults and types

TEST_F(PrefsStoreTest, DefaultsWhenAbsent) {
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 0);
    EXPECT_EQ(PrefsStore::GetInt("Money", 250), 250);
    EXPECT_EQ(PrefsStore::GetFloat("SoundVolume"), 0.0f);
    EXPECT_EQ(PrefsStore::GetFloat("SoundVolume", 1.0f), 1.0f);
    EXPECT_FALSE(PrefsStore::HasKey("TotalCash"));
    // Reading an absent key must not create it: after four reads with defaults the store still has
    // no keys.
    EXPECT_TRUE(PrefsStore::backend().keys().empty());
}

TEST_F(PrefsStoreTest, SetThenGetAndOverwrite) {
    PrefsStore::SetInt("TotalCash", 500);
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 500);
    // A default counts only when the key is absent or has the other type, so the stored 500 wins
    // over 7.
    EXPECT_EQ(PrefsStore::GetInt("TotalCash", 7), 500);
    PrefsStore::SetInt("TotalCash", -3);
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), -3);
    PrefsStore::SetFloat("SoundVolume", 0.5f);
    EXPECT_EQ(PrefsStore::GetFloat("SoundVolume", 1.0f), 0.5f);
    EXPECT_TRUE(PrefsStore::HasKey("SoundVolume"));
}

TEST_F(PrefsStoreTest, TypeMismatchGivesTheDefault) {
    PrefsStore::SetFloat("SoundVolume", 0.5f);
    EXPECT_EQ(PrefsStore::GetInt("SoundVolume"), 0);
    // The 0 above would also come out if 0.5 were cut to an int. Only a default of 9 proves that
    // nothing is converted.
    EXPECT_EQ(PrefsStore::GetInt("SoundVolume", 9), 9);
    PrefsStore::SetInt("Money", 12);
    // The stored int 12 is not widened to 12.0f. The two types stay apart in both directions.
    EXPECT_EQ(PrefsStore::GetFloat("Money", 2.5f), 2.5f);
    EXPECT_EQ(PrefsStore::GetFloat("Money"), 0.0f);
    // A set may change the type.
    PrefsStore::SetInt("SoundVolume", 1);
    EXPECT_EQ(PrefsStore::GetInt("SoundVolume"), 1);
    // The int took the place of the float under the same key, so no old 0.5 is left to find and
    // the default comes back.
    EXPECT_EQ(PrefsStore::GetFloat("SoundVolume", 3.0f), 3.0f);
    EXPECT_TRUE(PrefsStore::HasKey("SoundVolume"));
}

TEST_F(PrefsStoreTest, KeysAreCaseSensitiveAndSorted) {
    PrefsStore::SetInt("level3", 1);
    PrefsStore::SetInt("Level3", 2);
    PrefsStore::SetInt("LEVEL3", 3);
    EXPECT_EQ(PrefsStore::GetInt("level3"), 1);
    EXPECT_EQ(PrefsStore::GetInt("Level3"), 2);
    EXPECT_EQ(PrefsStore::GetInt("LEVEL3"), 3);
    EXPECT_FALSE(PrefsStore::HasKey("LeVeL3"));
    // Keys come back in byte order, where capitals sort before small letters: 'E' is before 'e' in
    // the second place, and 'L' before 'l' in the first.
    std::vector<std::string> want{"LEVEL3", "Level3", "level3"};
    EXPECT_EQ(PrefsStore::backend().keys(), want);
}

// New keys take map nodes made ahead: more keys than that room, keys longer than a node's
// room and the empty key must all behave as ever, in memory and through a reopened file.
TEST_F(PrefsStoreTest, ManyNewKeysOfEveryLengthKeepTheirValuesAndOrder) {
    TempDir dir;
    std::vector<std::string> want;
    // Key i is i % 75 letters and then the number i, so lengths run from 1 ("0") to 76 (74 letters
    // and "74"), and i = 75 starts again with the bare "75". The number keeps each key unique.
    for (int i = 0; i < 100; ++i)
        want.push_back(std::string(static_cast<size_t>(i % 75), 'k') + std::to_string(i));
    want.push_back("");
    for (const bool onFile : {false, true}) {
        SCOPED_TRACE(onFile ? "file store" : "memory store");
        // The return type is spelled out because the two branches return different shared_ptr
        // types, which a lambda cannot deduce. Each call for the file case opens the same path
        // again.
        auto make = [&]() -> std::shared_ptr<StoreBackend> {
            if (onFile) return std::make_shared<FileStore>(dir / "many.json");
            return std::make_shared<MemoryStore>();
        };
        auto store = make();
        for (size_t i = 0; i < want.size(); ++i) {
            // Odd indexes hold ints and even ones floats, so a value that lands under a
            // neighbouring key also has the wrong type. The added 0.5 is exact in a float for
            // these small numbers, so == is enough later.
            if (i % 2)
                store->setInt(want[i], static_cast<int>(i));
            else
                store->setFloat(want[i], static_cast<float>(i) + 0.5f);
        }
        // Index 3 is odd and already an int, so only its value changes. The number of keys must
        // stay at 101, which the comparison of whole key lists in check would catch.
        store->setInt(want[3], -3);  // an existing key is overwritten in place
        auto check = [&](const StoreBackend& s) {
            // Sorted copy, because want must keep its insertion order: the index i below decides
            // which type and value each key should have.
            std::vector<std::string> sorted = want;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(s.keys(), sorted);
            for (size_t i = 0; i < want.size(); ++i) {
                if (i == 3)
                    EXPECT_EQ(s.getInt(want[i]), -3);
                else if (i % 2)
                    EXPECT_EQ(s.getInt(want[i]), static_cast<int>(i)) << want[i];
                else
                    EXPECT_EQ(s.getFloat(want[i]), static_cast<float>(i) + 0.5f) << want[i];
            }
        };
        check(*store);
        if (onFile) {
            // The first store is gone before the second opens the file, so what check sees the
            // second time can only have come from disk.
            store.reset();
            check(*make());
        }
    }
}

TEST_F(PrefsStoreTest, UseSwapsTheBackendAndNullRestoresAnEmptyOne) {
    auto a = std::make_shared<MemoryStore>();
    a->setInt("X", 1);
    PrefsStore::use(a);
    EXPECT_EQ(PrefsStore::GetInt("X"), 1);
    PrefsStore::SetInt("Y", 2);
    // The value set through PrefsStore is visible through the test's own pointer, so use()
    // installs the given object itself and not a copy of its contents.
    EXPECT_EQ(a->getInt("Y"), 2);
    PrefsStore::use(nullptr);
    EXPECT_FALSE(PrefsStore::HasKey("X"));
    // The test still holds a, so its address cannot have been reused for the new backend, and
    // comparing addresses is meaningful.
    EXPECT_EQ(&PrefsStore::backend() == a.get(), false);
}

TEST_F(PrefsStoreTest, WorksOverAFileStore) {
    TempDir dir;
    PrefsStore::use(std::make_shared<FileStore>(dir / "save.json"));
    PrefsStore::SetInt("TotalCash", 1500);
    PrefsStore::SetFloat("SoundVolume", 0.0f);
    // Lets go of the first store before another one opens the same file, so the values read below
    // have to come from disk.
    PrefsStore::use(nullptr);
    PrefsStore::use(std::make_shared<FileStore>(dir / "save.json"));
    EXPECT_EQ(PrefsStore::GetInt("TotalCash"), 1500);
    // A saved 0.0f is a value and not an absence: a muted volume must not jump back to the default
    // 1.0f.
    EXPECT_EQ(PrefsStore::GetFloat("SoundVolume", 1.0f), 0.0f);
    EXPECT_EQ(PrefsStore::GetInt("Vehicle0"), 0);
}

TEST(DefaultSavePath, FollowsXdgDataHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // The text is copied at once because a later setenv or unsetenv may invalidate what getenv
    // returned. The old pointers are used afterwards only to tell a variable that was unset from
    // one that was empty.
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_DATA_HOME", "/data/x", 1);
    EXPECT_EQ(defaultSavePath(), std::filesystem::path("/data/x/gearshift/save.json"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);  // the XDG rule: relative paths are invalid
    ::setenv("HOME", "/home/p", 1);
    EXPECT_EQ(defaultSavePath(), std::filesystem::path("/home/p/.local/share/gearshift/save.json"));
    ::unsetenv("XDG_DATA_HOME");
    // Unset, empty and relative values of XDG_DATA_HOME all lead to the same path under HOME.
    EXPECT_EQ(defaultSavePath(), std::filesystem::path("/home/p/.local/share/gearshift/save.json"));
    ::setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(defaultSavePath(), std::filesystem::path("/home/p/.local/share/gearshift/save.json"));

    if (oldXdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// ---------------------------------------------------------------------------------------------
// FileStore basics

TEST(FileStore, MissingFileIsAnEmptyStoreAndNothingIsWrittenUntilASet) {
    TempDir dir;
    log::Capture cap;
    FileStore s(dir / "sub" / "deeper" / "save.json");
    EXPECT_TRUE(s.keys().empty());
    // A missing file is the normal first start, so it is not logged.
    EXPECT_TRUE(cap.lines().empty());
    // Opening a store leaves the disk alone. Even the folders wait for the first set.
    EXPECT_FALSE(fs::exists(dir / "sub"));
    s.setInt("A", 1);  // creates the folders
    EXPECT_TRUE(fs::exists(dir / "sub" / "deeper" / "save.json"));
    EXPECT_TRUE(cap.lines().empty());
}

TEST(FileStore, ValuesSurviveAReopenWithTheirTypes) {
    TempDir dir;
    {
        FileStore s(dir / "save.json");
        s.setInt("TotalCash", 500);
        s.setInt("Vehicle0", 1);
        s.setFloat("SoundVolume", 1.0f);
        s.setInt("Min", std::numeric_limits<int>::min());
        s.setInt("Max", std::numeric_limits<int>::max());
        // The same key is first a float and then an int. After the reopen only the last type may
        // be left, so getFloat has to find nothing.
        s.setFloat("Changes", 2.0f);
        s.setInt("Changes", 3);
    }
    // The capture starts after the writes, so an empty log speaks for the reopening alone.
    log::Capture cap;
    FileStore s(dir / "save.json");
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_EQ(s.getInt("TotalCash"), 500);
    EXPECT_EQ(s.getInt("Vehicle0"), 1);
    EXPECT_EQ(s.getFloat("SoundVolume"), 1.0f);
    // A backend answers a wrong type with nullopt. PrefsStore is the layer that turns this into
    // the caller's default.
    EXPECT_EQ(s.getInt("SoundVolume"), std::nullopt);
    EXPECT_EQ(s.getInt("Min"), std::numeric_limits<int>::min());
    EXPECT_EQ(s.getInt("Max"), std::numeric_limits<int>::max());
    EXPECT_EQ(s.getInt("Changes"), 3);
    EXPECT_EQ(s.getFloat("Changes"), std::nullopt);
    std::vector<std::string> want{"Changes", "Max", "Min", "SoundVolume", "TotalCash", "Vehicle0"};
    EXPECT_EQ(s.keys(), want);
}

TEST(FileStore, FileLayoutIsTheDocumentedJson) {
    TempDir dir;
    FileStore s(dir / "save.json");
    s.setInt("TotalCash", 500);
    s.setFloat("SoundVolume", 1.0f);
    s.setFloat("Half", 0.5f);
    // Compares the whole text, so a change of indentation, order or number style shows here. Keys
    // are sorted and not in the order of the sets (Half was set last but comes first), and 1.0
    // keeps its ".0".
    EXPECT_EQ(readText(dir / "save.json"),
              "{\n"
              "  \"format\": 1,\n"
              "  \"values\": {\n"
              "    \"Half\": {\"float\": 0.5},\n"
              "    \"SoundVolume\": {\"float\": 1.0},\n"
              "    \"TotalCash\": {\"int\": 500}\n"
              "  }\n"
              "}\n");
    // It is plain JSON for other tools too.
    auto j = nlohmann::json::parse(readText(dir / "save.json"));
    EXPECT_EQ(j["format"], 1);
    EXPECT_EQ(j["values"]["TotalCash"]["int"], 500);
}

TEST(FileStore, FloatsRoundTripBitIdentical) {
    // Covers signed zeros, the smallest and largest magnitudes, infinities and NaNs. 16777217 is
    // 2^24 + 1, which a float cannot hold, so the constant is already rounded to 16777216 before
    // it is stored.
    std::vector<float> special{0.0f,
                               -0.0f,
                               0.1f,
                               1.0f / 3.0f,
                               16777217.0f,
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::lowest(),
                               std::numeric_limits<float>::epsilon(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               std::bit_cast<float>(0x7fa12345u),  // NaN with a payload
                               std::bit_cast<float>(0xffc00001u)};
    // The fixed seed makes each run test the same values, so a failure can be repeated.
    std::mt19937 rng(12345);
    // Random bit patterns, not random numbers, reach all exponents evenly. About 1 in 256 has the
    // exponent of infinities and NaNs, so some 78 of the 20000 are of that kind.
    for (int i = 0; i < 20000; ++i)
        special.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(rng())));

    // Through the text format directly...
    StoreValueMap m;
    for (std::size_t i = 0; i < special.size(); ++i) m.emplace(keyName(i), special[i]);
    auto d = store_format::decode(store_format::encode(m));
    ASSERT_EQ(d.status, store_format::Decoded::Status::Ok) << d.error;
    ASSERT_TRUE(sameMaps(m, d.values));

    // ...and through a file.
    TempDir dir;
    {
        FileStore s(dir / "save.json");
        // Each set of a changed value saves the file again, so only the first 100 values take this
        // slower way: the 16 chosen ones and 84 random ones.
        for (std::size_t i = 0; i < 100; ++i) s.setFloat(keyName(i), special[i % special.size()]);
    }
    FileStore s(dir / "save.json");
    for (std::size_t i = 0; i < 100; ++i) {
        auto f = s.getFloat(keyName(i));
        ASSERT_TRUE(f.has_value());
        // Compared as bits, since EXPECT_EQ on the floats would fail for a correct NaN and would
        // pass for a zero that lost its sign.
        EXPECT_EQ(bits(*f), bits(special[i % special.size()])) << i;
    }
}

TEST(FileStore, OddKeysRoundTrip) {
    TempDir dir;
    // The key with a NUL inside gives its length of 8, as the literal alone would end at "nul".
    // Level12 and Level1 are there because one is a prefix of the other.
    std::vector<std::string> keys{"",
                                  " ",
                                  "quote\"in",
                                  "back\\slash",
                                  "new\nline",
                                  "tab\t",
                                  std::string("nul\0byte", 8),
                                  "\x01\x1f",
                                  "Ünïcödé ключ 鍵 🚗",
                                  "Level12",
                                  "Level1"};
    {
        FileStore s(dir / "save.json");
        for (std::size_t i = 0; i < keys.size(); ++i) s.setInt(keys[i], static_cast<int>(i));
    }
    log::Capture cap;
    FileStore s(dir / "save.json");
    EXPECT_TRUE(cap.lines().empty());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(s.getInt(keys[i]), static_cast<int>(i)) << i;
    // Equal counts show that no two keys were merged and that no extra one appeared in the file.
    EXPECT_EQ(s.keys().size(), keys.size());
}

TEST(FileStore, KeyThatIsNotUtf8StaysInMemoryOnlyWithOneWarning) {
    TempDir dir;
    const std::string bad = "bad\xff\xfe";
    log::Capture cap;
    {
        FileStore s(dir / "save.json");
        s.setInt("Good", 1);
        s.setInt(bad, 2);
        s.setInt(bad, 3);
        s.setInt("Good", 4);
        EXPECT_EQ(s.getInt(bad), 3);
        // The bad key is left out of the file on purpose, so it does not count as a write still to
        // be made. Otherwise the store would stay pending for as long as the key exists.
        EXPECT_FALSE(s.pendingWrite());
    }
    // Two sets of the bad key, with a save of "Good" after them, still give a single warning.
    EXPECT_EQ(countLevel(cap, log::Level::Warning), 1);
    EXPECT_EQ(countLevel(cap, log::Level::Error), 0);
    FileStore s(dir / "save.json");
    EXPECT_EQ(s.getInt("Good"), 4);
    EXPECT_FALSE(s.hasKey(bad));
    // The three refused sequences have well-formed lead and continuation bytes, so a check of byte
    // patterns alone would pass them. They decode to U+D800, to '/' written in two bytes instead
    // of one, and to U+110000.
    EXPECT_FALSE(store_format::validUtf8("\xed\xa0\x80"));      // a surrogate
    EXPECT_FALSE(store_format::validUtf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(store_format::validUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
    // This is U+10FFFF, the last valid code point, one below the refused U+110000, so the limit
    // itself is tested from both sides.
    EXPECT_TRUE(store_format::validUtf8("\xf4\x8f\xbf\xbf"));
}

TEST(FileStore, SettingTheSameValueWritesNothing) {
    TempDir dir;
    auto layer = std::make_shared<FaultyLayer>();
    FileStore s(dir / "save.json", layer);
    s.setInt("A", 1);
    s.setFloat("B", 0.5f);
    // Takes the count as it stands, so that the checks below measure only the sets that follow.
    int writes = layer->count(Op::WriteFile);
    s.setInt("A", 1);
    s.setFloat("B", 0.5f);
    EXPECT_EQ(layer->count(Op::WriteFile), writes);
    s.setFloat("A", 1.0f);  // same number, other type: a change
    s.setFloat("B", -0.5f);
    // Exactly one WriteFile for each of the two changes: the backup made during these sets adds
    // none, as it is a hard link to the previous file where links work.
    EXPECT_EQ(layer->count(Op::WriteFile), writes + 2);
}

TEST(FileStore, BackupHoldsThePreviousFile) {
    TempDir dir;
    FileStore s(dir / "save.json");
    s.setInt("A", 1);
    EXPECT_FALSE(fs::exists(dir / "save.json.bak"));  // there was no previous file
    // The backup runs one save behind the file: after the second set it must equal the first text,
    // and after the third set the second text.
    std::string first = readText(dir / "save.json");
    s.setInt("A", 2);
    EXPECT_EQ(readText(dir / "save.json.bak"), first);
    std::string second = readText(dir / "save.json");
    s.setInt("B", 3);
    EXPECT_EQ(readText(dir / "save.json.bak"), second);
    // No temporary files stay behind.
    std::vector<std::string> want{"save.json", "save.json.bak"};
    // The full listing also proves that there is only one backup, replaced at each save, however
    // many sets are made.
    EXPECT_EQ(dir.names(), want);
}

TEST(FileStore, BackupIsWrittenFromTextWhereHardLinksAreRefused) {
    TempDir dir;
    auto layer = std::make_shared<FaultyLayer>();
    // The hook is asked about each operation with its path. Returning an error for Link only
    // leaves the other steps of the save working.
    layer->fault = [](Op op, const fs::path&) {
        return op == Op::Link ? err(std::errc::operation_not_permitted) : std::error_code();
    };
    log::Capture cap;
    FileStore s(dir / "save.json", layer);
    s.setInt("A", 1);
    std::string first = readText(dir / "save.json");
    s.setInt("A", 2);
    EXPECT_EQ(readText(dir / "save.json.bak"), first);
    // A file system without hard links is not a fault of the save, so the fallback is taken
    // without a log line.
    EXPECT_TRUE(cap.lines().empty());
}

// ---------------------------------------------------------------------------------------------
// The format field and file checks

TEST(StoreFormat, RejectsWhatIsNotOurLayout) {
    using S = store_format::Decoded::Status;
    // Some entries are near misses. 1.0 is not accepted as format 1. 3000000000 is above the int
    // maximum of 2147483647, 1e39 is above the largest float (about 3.4e38), and 4294967296 is
    // 2^32, one more than 32 bits hold. The huge format number on the last row must give Corrupt
    // and not Newer.
    const char* corrupt[] = {
        "",
        "   ",
        "{",
        "[]",
        "null",
        "17",
        "\"text\"",
        "{}",
        "{\"values\":{}}",
        "{\"format\":\"1\",\"values\":{}}",
        "{\"format\":1.0,\"values\":{}}",
        "{\"format\":1}",
        "{\"format\":0,\"values\":{}}",
        "{\"format\":-4,\"values\":{}}",
        "{\"format\":1,\"values\":[]}",
        "{\"format\":1,\"values\":5}",
        "{\"format\":1,\"values\":{\"a\":1}}",
        "{\"format\":1,\"values\":{\"a\":{}}}",
        "{\"format\":1,\"values\":{\"a\":{\"int\":1.5}}}",
        "{\"format\":1,\"values\":{\"a\":{\"int\":3000000000}}}",
        "{\"format\":1,\"values\":{\"a\":{\"int\":\"1\"}}}",
        "{\"format\":1,\"values\":{\"a\":{\"int\":1,\"float\":1.0}}}",
        "{\"format\":1,\"values\":{\"a\":{\"float\":1e39}}}",
        "{\"format\":1,\"values\":{\"a\":{\"float\":null}}}",
        "{\"format\":1,\"values\":{\"a\":{\"float_bits\":-1}}}",
        "{\"format\":1,\"values\":{\"a\":{\"float_bits\":4294967296}}}",
        "{\"format\":1,\"values\":{\"a\":{\"int\":1,\"note\":\"x\"}}}",
        "{\"format\":1,\"values\":{\"a\":{\"int\":[1]}}}",
        "{\"format\":1,\"values\":{}} trailing",
        "{\"format\":1,\"values\":{}}{}",
        "{\"format\":1,\"values\":{\"\xff\":{\"int\":1}}}",
        "{\"format\":99999999999,\"values\":{}}",
    };
    for (const char* text : corrupt) {
        auto d = store_format::decode(text);
        EXPECT_EQ(d.status, S::Corrupt) << text;
        EXPECT_FALSE(d.error.empty()) << text;
        // A refused text hands over no values at all, not even the entries that were read before
        // the fault, so a caller cannot take half a store for a whole one.
        EXPECT_TRUE(d.values.empty()) << text;
    }
    // Every cut-short prefix of a real file is refused, so a torn file never loads as good.
    StoreValueMap m{{"TotalCash", 500}, {"SoundVolume", 0.25f}, {"Level3", 1}};
    std::string full = store_format::encode(m);
    // The loop stops with the prefix that lacks only the last brace. One character more gives a
    // complete object without its final newline, which is not a torn file.
    std::size_t lastBrace = full.rfind('}');
    for (std::size_t n = 0; n <= lastBrace; ++n)
        EXPECT_EQ(store_format::decode(full.substr(0, n)).status, S::Corrupt) << n;
    EXPECT_EQ(store_format::decode(full).status, S::Ok);
}

TEST(StoreFormat, AcceptsWhitespaceFieldOrderAndUnknownTopLevelFields) {
    // The format comes last here, so the decoder cannot rely on knowing it while it reads the
    // values. A float may be written as the integer 2, and 2139095040 is 0x7f800000, the bits of
    // positive infinity.
    auto d = store_format::decode(
        " {\"values\": {\"b\": {\"float\": 2}, \"a\": {\"int\": 1}, \"c\": {\"float_bits\": "
        "2139095040}},"
        " \"written_by\": {\"app\": [1, {\"x\": null}]}, \"format\": 1}\n");
    ASSERT_EQ(d.status, store_format::Decoded::Status::Ok) << d.error;
    EXPECT_EQ(d.format, 1);
    ASSERT_EQ(d.values.size(), 3u);
    EXPECT_EQ(std::get<int>(d.values["a"]), 1);
    EXPECT_EQ(std::get<float>(d.values["b"]), 2.0f);
    EXPECT_EQ(std::get<float>(d.values["c"]), std::numeric_limits<float>::infinity());
    // An empty "values" object is a valid empty store, while a format 1 text without the field is
    // refused as corrupt.
    EXPECT_EQ(store_format::decode("{\"format\":1,\"values\":{}}").status,
              store_format::Decoded::Status::Ok);
}

TEST(StoreFormat, NewerFormatTakesTheEntriesItUnderstands) {
    auto d = store_format::decode(
        "{\"format\":2,\"values\":{\"A\":{\"int\":5},\"B\":{\"float\":0.5},"
        "\"C\":{\"int64\":\"123\"},\"D\":[1,2],\"E\":{\"int\":1,\"unit\":\"m\"}},\"meta\":{}}");
    ASSERT_EQ(d.status, store_format::Decoded::Status::Newer);
    EXPECT_EQ(d.format, 2);
    // C has an unknown type, D is not an object and E has a field beside its int. In format 1 any
    // one of these would make the whole file corrupt, but in a newer format only the entry is
    // passed over and counted.
    EXPECT_EQ(d.skipped, 3u);
    ASSERT_EQ(d.values.size(), 2u);
    EXPECT_EQ(std::get<int>(d.values["A"]), 5);
    EXPECT_EQ(std::get<float>(d.values["B"]), 0.5f);

    // Without a "values" object there is nothing this version can take from a newer file, so the
    // status differs from Newer and the loader has to look elsewhere.
    auto inc = store_format::decode("{\"format\":3,\"records\":[]}");
    EXPECT_EQ(inc.status, store_format::Decoded::Status::Incompatible);
}

TEST(StoreFormat, RandomDamageNeverCrashesAndNeverInventsValues) {
    StoreValueMap m{{"TotalCash", 500},
                    {"SoundVolume", 0.25f},
                    {"Level3", 1},
                    {"Vehicle0", 1},
                    {"Odd", std::bit_cast<float>(0x7fc00001u)}};
    const std::string full = store_format::encode(m);
    std::mt19937 rng(777);
    // The characters are mostly ones that mean something in JSON, so the damage gets past the
    // first check more often than random bytes would. The last two bytes are not valid UTF-8.
    const std::string alphabet = "{}[]\":,.-+eE0123456789 \n\\tfnrul\xff\x80";
    int ok = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string t = full;
        int edits = 1 + static_cast<int>(rng() % 4);
        // The empty check is needed because the cut in the default case can leave no text when at
        // is 0, and rng() % t.size() would then divide by zero.
        for (int e = 0; e < edits && !t.empty(); ++e) {
            std::size_t at = rng() % t.size();
            switch (rng() % 4) {
                case 0:
                    t[at] = alphabet[rng() % alphabet.size()];
                    break;
                case 1:
                    // erase stops at the end of the string, so a count that reaches past it is
                    // fine.
                    t.erase(at, 1 + rng() % 8);
                    break;
                case 2:
                    t.insert(at, 1, alphabet[rng() % alphabet.size()]);
                    break;
                default:
                    t.resize(at);
                    break;
            }
        }
        auto d = store_format::decode(t);
        if (d.status == store_format::Decoded::Status::Ok) {
            ++ok;
            // What loads is a well-formed store; re-encoding and decoding it changes nothing.
            auto again = store_format::decode(store_format::encode(d.values));
            ASSERT_EQ(again.status, store_format::Decoded::Status::Ok);
            ASSERT_TRUE(sameMaps(again.values, d.values));
        } else if (d.status != store_format::Decoded::Status::Newer) {
            // A Newer result may carry values, because an edit can turn the format 1 into a larger
            // number such as 15. Corrupt and Incompatible must come back empty.
            ASSERT_TRUE(d.values.empty());
        }
    }
    // Also guards the test itself: if no damaged text ever loaded, the round-trip checks above
    // would never have run.
    EXPECT_GT(ok, 0);  // some edits (in a number or in whitespace) keep the file readable
}

TEST(StoreFormat, DeepNestingIsSkippedWithoutBuildingIt) {
    // The nesting sits in an unknown top-level field, which has to be skipped to reach "values". A
    // parser that called itself once per bracket would need 200000 frames here and could run out
    // of stack.
    std::string deep = "{\"format\":1,\"junk\":";
    deep += std::string(200000, '[');
    deep += std::string(200000, ']');
    deep += ",\"values\":{\"a\":{\"int\":1}}}";
    auto d = store_format::decode(deep);
    ASSERT_EQ(d.status, store_format::Decoded::Status::Ok) << d.error;
    EXPECT_EQ(std::get<int>(d.values["a"]), 1);
    // 2^20 brackets that are never closed: the refusal, too, must come without using stack for
    // each level.
    std::string deepCorrupt(1 << 20, '[');
    EXPECT_EQ(store_format::decode(deepCorrupt).status, store_format::Decoded::Status::Corrupt);
}

TEST(FileStore, NewerFormatIsKeptAsideIntactAndItsValuesTaken) {
    TempDir dir;
    const std::string newer =
        "{\"format\":2,\"values\":{\"TotalCash\":{\"int\":700},\"SoundVolume\":{\"float\":0.5},"
        "\"Fancy\":{\"vec3\":[1,2,3]}},\"profiles\":[]}";
    writeText(dir / "save.json", newer);
    log::Capture cap;
    FileStore s(dir / "save.json");
    EXPECT_EQ(s.getInt("TotalCash"), 700);
    EXPECT_EQ(s.getFloat("SoundVolume"), 0.5f);
    EXPECT_FALSE(s.hasKey("Fancy"));
    // A newer format is not damage, so it is reported as a warning and not as an error.
    EXPECT_EQ(countLevel(cap, log::Level::Warning), 1);
    EXPECT_EQ(countLevel(cap, log::Level::Error), 0);
    EXPECT_TRUE(cap.contains((dir / "save.json").string()));
    EXPECT_TRUE(cap.contains("format 2"));
    // The newer file is kept byte for byte, and the store was written back in format 1.
    EXPECT_EQ(readText(dir / "save.json.format2-1"), newer);
    auto d = store_format::decode(readText(dir / "save.json"));
    ASSERT_EQ(d.status, store_format::Decoded::Status::Ok);
    EXPECT_EQ(d.values.size(), 2u);
}

TEST(FileStore, NewerIncompatibleFormatIsMovedAsideAndTheBackupUsed) {
    TempDir dir;
    {
        FileStore s(dir / "save.json");
        s.setInt("TotalCash", 100);
        s.setInt("TotalCash", 200);  // the backup now holds 100
    }
    // There is no "values" object, so the decoder calls this Incompatible and the store falls back
    // to the backup, one save behind, with 100.
    const std::string newer = "{\"format\":5,\"chunks\":[\"...\"]}";
    writeText(dir / "save.json", newer);
    log::Capture cap;
    FileStore s(dir / "save.json");
    EXPECT_EQ(s.getInt("TotalCash"), 100);
    // A newer file from which nothing could be taken gets the same kind of name as a corrupt one,
    // and its text is kept unchanged.
    EXPECT_EQ(readText(dir / "save.json.corrupt-1"), newer);
    EXPECT_TRUE(cap.contains("format 5"));
}

TEST(FileStore, TooLargeFileIsRefusedWithoutReadingIt) {
    TempDir dir;
    { std::ofstream out(dir / "save.json"); }
    // One byte over the limit, so the test checks the limit itself and not just a very large file.
    fs::resize_file(dir / "save.json", FileStore::kMaxFileBytes + 1);  // sparse: no disk used
    log::Capture cap;
    FileStore s(dir / "save.json");
    EXPECT_TRUE(s.keys().empty());
    EXPECT_GE(countLevel(cap, log::Level::Error), 1);
    EXPECT_TRUE(cap.contains("larger than"));
    EXPECT_TRUE(fs::exists(dir / "save.json.corrupt-1"));
    // The file is moved and not shortened or deleted, so it keeps its full size under the new
    // name.
    EXPECT_EQ(fs::file_size(dir / "save.json.corrupt-1"), FileStore::kMaxFileBytes + 1);
}

TEST(FileStore, StoreTooLargeToSaveIsNeverWritten) {
    TempDir dir;
    log::Capture cap;
    // The third argument replaces the usual size limit, so that a few short keys are enough to
    // reach 600 bytes.
    FileStore s(dir / "save.json", nullptr, 600);
    std::string good;
    int i = 0;
    // good is read before each set. The set that first goes over the limit leaves pendingWrite
    // true and ends the loop, so good is then the text of the last save that fitted.
    for (; i < 100 && !s.pendingWrite(); ++i) {
        good = readText(dir / "save.json");
        s.setInt("Key" + std::to_string(i), i);
    }
    ASSERT_TRUE(s.pendingWrite());
    // Makes sure that several saves fitted before the limit was met, so good is a real file and
    // not the state before the first set.
    ASSERT_GT(i, 3);
    for (int j = 0; j < 20; ++j) s.setInt("More" + std::to_string(j), j);
    // A file that the loader would refuse never appears; the last good one stays.
    EXPECT_EQ(readText(dir / "save.json"), good);
    EXPECT_LE(fs::file_size(dir / "save.json"), 600u);
    // The set that went over the limit and the 20 after it fail for the same reason, but only one
    // error is logged.
    EXPECT_EQ(countLevel(cap, log::Level::Error), 1);
    EXPECT_TRUE(cap.contains("over the limit"));
    EXPECT_EQ(s.getInt("More19"), 19);
}

// ---------------------------------------------------------------------------------------------
// Recovery from a bad file

TEST(FileStore, CorruptFileIsMovedAsideAndTheBackupUsed) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    {
        FileStore s(file);
        s.setInt("TotalCash", 500);
        s.setFloat("SoundVolume", 0.5f);  // the backup holds TotalCash only
        // With the third set the file holds all three values and the backup the first two, so the
        // value of Level0 tells which of them was loaded.
        s.setInt("Level0", 1);            // the backup holds TotalCash and SoundVolume
    }
    writeText(file, "{\"format\":1,\"values\":{\"TotalCash\":{\"int\":5");
    {
        log::Capture cap;
        FileStore s(file);
        EXPECT_EQ(s.getInt("TotalCash"), 500);
        EXPECT_EQ(s.getFloat("SoundVolume"), 0.5f);
        EXPECT_FALSE(s.hasKey("Level0"));  // newer than the backup: lost with the bad file
        ASSERT_EQ(countLevel(cap, log::Level::Error), 1);
        EXPECT_TRUE(cap.contains(file.string()));
        EXPECT_TRUE(cap.contains("save.json.corrupt-1"));
    }
    EXPECT_EQ(readText(dir / "save.json.corrupt-1"),
              "{\"format\":1,\"values\":{\"TotalCash\":{\"int\":5");
    // The recovered store was put back in place at once.
    {
        log::Capture cap;
        FileStore s(file);
        // The first recovery already wrote a good file, so the next start finds nothing to repair
        // or report.
        EXPECT_TRUE(cap.lines().empty());
        EXPECT_EQ(s.getInt("TotalCash"), 500);
    }
    // A second corruption never overwrites the first copy.
    writeText(file, "garbage 2");
    {
        FileStore s(file);
        // This needs the backup to be good still after the first recovery. Had the torn text been
        // turned into the backup when the file was put back, the second corruption would have lost
        // TotalCash.
        EXPECT_EQ(s.getInt("TotalCash"), 500);
    }
    EXPECT_EQ(readText(dir / "save.json.corrupt-1"),
              "{\"format\":1,\"values\":{\"TotalCash\":{\"int\":5");
    // The counter goes up to 2 because the name with 1 is taken, so each bad file keeps its own
    // copy.
    EXPECT_EQ(readText(dir / "save.json.corrupt-2"), "garbage 2");
}

TEST(FileStore, CorruptFileAndCorruptBackupGiveAnEmptyStore) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    writeText(file, "\x00\x01\x02 not json");
    writeText(dir / "save.json.bak", "{\"format\":1,\"values\":{\"A\":{\"int\":");
    log::Capture cap;
    FileStore s(file);
    EXPECT_TRUE(s.keys().empty());
    // At least one error for each of the two bad files. The checks below want both paths named.
    EXPECT_GE(countLevel(cap, log::Level::Error), 2);
    EXPECT_TRUE(cap.contains(file.string()));
    EXPECT_TRUE(cap.contains((dir / "save.json.bak").string()));
    EXPECT_TRUE(fs::exists(dir / "save.json.corrupt-1"));
    EXPECT_TRUE(fs::exists(dir / "save.json.bak.corrupt-1"));
    // With nothing recovered, no empty file is written in its place. The file comes back with the
    // first set.
    EXPECT_FALSE(fs::exists(file));
    // The game goes on.
    s.setInt("A", 3);
    FileStore again(file);
    EXPECT_EQ(again.getInt("A"), 3);
}

TEST(FileStore, CorruptFileWithoutBackupGivesAnEmptyStore) {
    TempDir dir;
    writeText(dir / "save.json",
              "{\"format\":1,\"values\":{\"A\":{\"int\":1}}");  // one brace short
    log::Capture cap;
    FileStore s(dir / "save.json");
    EXPECT_TRUE(s.keys().empty());
    EXPECT_GE(countLevel(cap, log::Level::Error), 1);
    // Even with nothing to recover from, the refused text is kept under another name.
    EXPECT_TRUE(fs::exists(dir / "save.json.corrupt-1"));
}

// A save that cannot be read (no permission, an I/O error) is not called corrupt: it is left
// as it is, nothing is written over it or its backup, and the game plays from memory.
TEST(FileStore, AnUnreadableFileIsLeftAloneAndNothingIsSaved) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    {
        FileStore s(file);
        s.setInt("A", 1);
        // The file now holds A = 2 and the backup A = 1. The checks at the end of the loop rely on
        // these two numbers to show that neither was touched.
        s.setInt("A", 2);
    }
    // Both rounds use the same files. That works only because a refused store changes nothing on
    // disk, so the second round starts from the same state as the first.
    for (const std::errc why : {std::errc::permission_denied, std::errc::io_error}) {
        SCOPED_TRACE(std::make_error_code(why).message());
        auto layer = std::make_shared<FaultyLayer>();
        layer->fault = [&](Op op, const fs::path& p) {
            // Only reading the main file fails; the backup can still be read. Its A = 1 must not
            // be used all the same, as hasKey shows below, because the main file may be good and
            // newer.
            return op == Op::Read && p == file ? err(why) : std::error_code();
        };
        log::Capture cap;
        FileStore s(file, layer);
        EXPECT_TRUE(s.refused());
        EXPECT_FALSE(s.hasKey("A"));
        s.setInt("A", 9);
        EXPECT_EQ(s.getInt("A"), 9);  // in memory
        EXPECT_TRUE(cap.contains(std::make_error_code(why).message()));
        EXPECT_NE(s.refusedWhy().find("cannot be read"), std::string::npos);
        // Read through the test's own helper and not through the faulty layer, so the real content
        // is seen: still 2, and not the 9 set in memory.
        EXPECT_EQ(store_format::decode(readText(file)).values.at("A"), StoreValue(2));
        EXPECT_EQ(store_format::decode(readText(dir / "save.json.bak")).values.at("A"),
                  StoreValue(1));
        EXPECT_FALSE(fs::exists(dir / "save.json.corrupt-1"));
    }
}

TEST(FileStore, MissingFileWithBackupRestoresTheBackup) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    {
        FileStore s(file);
        s.setInt("A", 1);
        s.setInt("A", 2);
    }
    fs::remove(file);
    log::Capture cap;
    FileStore s(file);
    // The backup holds the state before the last set, so the value is 1 and not 2. The loss of one
    // save is why a warning is logged.
    EXPECT_EQ(s.getInt("A"), 1);
    EXPECT_EQ(countLevel(cap, log::Level::Warning), 1);
    EXPECT_TRUE(fs::exists(file));
}

TEST(FileStore, BadFileThatCannotBeMovedAsideIsNeverOverwritten) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    writeText(file, "precious but unreadable");
    auto layer = std::make_shared<FaultyLayer>();
    // The hook holds this flag by reference, so the fault can be lifted later while the store is
    // still open.
    bool refuse = true;
    layer->fault = [&](Op op, const fs::path&) {
        return op == Op::RenameNoReplace && refuse ? err(std::errc::permission_denied)
                                                   : std::error_code();
    };
    log::Capture cap;
    FileStore s(file, layer);
    s.setInt("A", 1);
    s.setInt("A", 2);
    // While the bad file cannot be moved away, both sets stay in memory only. Writing them would
    // destroy the one copy of the old text.
    EXPECT_EQ(readText(file), "precious but unreadable");
    EXPECT_EQ(s.getInt("A"), 2);
    refuse = false;
    // The next set tries the move again, and once it works the save goes through. It writes the
    // whole map, so the A = 2 from before reaches the file together with B.
    s.setInt("B", 3);
    EXPECT_EQ(readText(dir / "save.json.corrupt-1"), "precious but unreadable");
    FileStore again(file);
    EXPECT_EQ(again.getInt("A"), 2);
    EXPECT_EQ(again.getInt("B"), 3);
}

TEST(FileStore, LeftoverTemporaryFilesAreIgnoredAndRemoved) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    fs::path ownTmp;
    {
        FileStore s(file);
        s.setInt("A", 1);
        ownTmp = s.tempPath();
    }
    // The process id in the name keeps two processes from writing to the same temporary file.
    EXPECT_EQ(ownTmp.filename(), "save.json.tmp." + std::to_string(::getpid()));
    writeText(ownTmp, "{\"format\":1,\"val");
    writeText(dir / ("save.json.bak.tmp." + std::to_string(::getpid())), "half");
    {
        log::Capture cap;
        FileStore s(file);
        EXPECT_EQ(s.getInt("A"), 1);
        EXPECT_TRUE(cap.lines().empty());
        // Opening a FileStore is enough to remove the leftovers that carry this process's own id,
        // both for the file and for its backup.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"save.json"});
    }
    // Other processes' leftovers (games that died mid-write, older builds' fixed names) go
    // when a game takes the save's lock; nothing else does.
    for (const char* name :
         {"save.json.tmp", "save.json.bak.tmp", "save.json.tmp.12345", "save.json.bak.tmp.77",
          "save.json.tmp.12345.corrupt-1", "save.json.tmpx", "other.json.tmp.5"})
        writeText(dir / name, "half");
    log::Capture cap;
    auto store = openSaveStore(file);
    EXPECT_EQ(store->getInt("A"), 1);
    EXPECT_TRUE(cap.lines().empty());
    // The four leftovers of this save are gone. The copy of a corrupt file stays, as does a name
    // that only begins like a temporary one and a file of another save. The lock file is new, left
    // by openSaveStore.
    const std::vector<std::string> want{"other.json.tmp.5", "save.json", "save.json.lock",
                                        "save.json.tmp.12345.corrupt-1", "save.json.tmpx"};
    EXPECT_EQ(dir.names(), want);
}

// ---------------------------------------------------------------------------------------------
// Write failures

namespace {

// One step of a save that is made to fail, and the error it fails with. The log has to contain
// that error's message.
struct FailCase {
    Op op;
    std::errc error;
    bool fileReplaced;  // the failing step comes after the new file was renamed in
};

}  // namespace

TEST(FileStore, FailedWritesKeepTheLastGoodFileLogOnceAndCatchUp) {
    // The steps are listed in the order a save takes them. Only a failure of SyncDir comes after
    // the rename, so only there is the new content already in place.
    const FailCase cases[] = {
        {Op::WriteFile, std::errc::no_space_on_device, false},
        {Op::SyncFile, std::errc::io_error, false},
        {Op::Rename, std::errc::permission_denied, false},
        {Op::SyncDir, std::errc::io_error, true},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(opName(c.op));
        TempDir dir;
        const fs::path file = dir / "save.json";
        auto layer = std::make_shared<FaultyLayer>();
        bool failing = false;
        layer->fault = [&](Op op, const fs::path&) {
            return failing && op == c.op ? err(c.error) : std::error_code();
        };
        log::Capture cap;
        FileStore s(file, layer);
        s.setInt("TotalCash", 500);
        // The second set makes sure that a file and a backup are both there before the failures
        // begin.
        s.setInt("TotalCash", 600);
        const std::string good = readText(file);

        failing = true;
        s.setInt("TotalCash", 1100);
        s.setFloat("SoundVolume", 0.0f);
        s.setInt("Level0", 1);
        // A flush tries the write again even without a new value, so together with the three sets
        // there are four failed attempts behind the single error expected below.
        s.flush();
        // The game goes on with the values in memory.
        EXPECT_EQ(s.getInt("TotalCash"), 1100);
        EXPECT_EQ(s.getFloat("SoundVolume"), 0.0f);
        EXPECT_TRUE(s.pendingWrite());
        // One error line, naming the file.
        ASSERT_EQ(countLevel(cap, log::Level::Error), 1);
        EXPECT_TRUE(cap.contains(file.string()));
        EXPECT_TRUE(cap.contains(std::make_error_code(c.error).message()));
        // The last good file stays (or, for a failed folder sync, the new whole file is there).
        auto onDisk = store_format::decode(readText(file));
        // Holds for all four cases: whichever step fails, the file on disk is whole.
        ASSERT_EQ(onDisk.status, store_format::Decoded::Status::Ok);
        if (!c.fileReplaced) {
            EXPECT_EQ(readText(file), good);
        }
        // A failed save also clears away its temporary file, whichever step it stopped at.
        for (const auto& name : dir.names()) EXPECT_EQ(name.find(".tmp"), std::string::npos);

        // Recovery: the next write catches up with everything set meanwhile; one info line.
        failing = false;
        // Each save writes the whole map, so this one set also carries TotalCash, SoundVolume and
        // Level0, which had failed before.
        s.setInt("Level1", 1);
        EXPECT_FALSE(s.pendingWrite());
        EXPECT_EQ(countLevel(cap, log::Level::Error), 1);
        EXPECT_TRUE(cap.contains("saved again"));
        {
            FileStore again(file);
            EXPECT_EQ(again.getInt("TotalCash"), 1100);
            EXPECT_EQ(again.getFloat("SoundVolume"), 0.0f);
            EXPECT_EQ(again.getInt("Level0"), 1);
            EXPECT_EQ(again.getInt("Level1"), 1);
        }
        // A new failure after the recovery is reported again, once.
        failing = true;
        s.setInt("Level2", 1);
        s.setInt("Level3", 1);
        // One error from the first failure and one from this one. The successful save in between
        // is what allows a new report.
        EXPECT_EQ(countLevel(cap, log::Level::Error), 2);
        // Set back before s goes out of scope, since its destructor tries the pending Level2 and
        // Level3 once more.
        failing = false;
    }
}

TEST(FileStore, FlushCatchesUpWithoutANewSet) {
    TempDir dir;
    const fs::path file = dir / "save.json";
    auto layer = std::make_shared<FaultyLayer>();
    bool full = true;
    layer->fault = [&](Op op, const fs::path&) {
        return full && op == Op::WriteFile ? err(std::errc::no_space_on_device) : std::error_code();
    };
    log::Capture cap;
    {
        FileStore s(file, layer);
        s.setInt("A", 1);
        // The first save stopped at WriteFile, so there is no file at all yet and the value lives
        // only in memory.
        EXPECT_FALSE(fs::exists(file));
        full = false;
        s.flush();
        EXPECT_FALSE(s.pendingWrite());
        FileStore again(file);
        EXPECT_EQ(again.getInt("A"), 1);
        full = true;
        // Leaves A = 2 pending. The fault is lifted again right after, so only the destructor is
        // left to write it.
        s.setInt("A", 2);
        full = false;
    }  // the destructor retries the pending write
    FileStore again(file);
    EXPECT_EQ(again.getInt("A"), 2);
}

TEST(FileStore, FolderThatCannotBeCreatedIsAWriteFailure) {
    TempDir dir;
    writeText(dir / "blocker", "a file where the folder should be");
    log::Capture cap;
    // The parent in this path is a regular file, so no folder can be made there, whatever the
    // permissions are.
    FileStore s(dir / "blocker" / "save.json");
    s.setInt("A", 1);
    s.setInt("A", 2);
    EXPECT_EQ(s.getInt("A"), 2);
    // Failing to make the folder follows the same rule as the other write failures: values stay in
    // memory, and two failed sets give one error.
    EXPECT_EQ(countLevel(cap, log::Level::Error), 1);
}

TEST(FileStore, FolderRemovedWhileRunningIsMadeAgain) {
    TempDir dir;
    const fs::path file = dir / "save" / "save.json";
    log::Capture cap;
    FileStore s(file);
    s.setInt("A", 1);
    s.setInt("A", 2);
    fs::remove_all(dir / "save");
    s.setInt("B", 3);
    // Losing the folder is put right within the next set, so it is not reported as a failure.
    EXPECT_TRUE(cap.lines().empty());
    FileStore again(file);
    EXPECT_EQ(again.getInt("A"), 2);
    EXPECT_EQ(again.getInt("B"), 3);
    // The backup was rebuilt from the last good text.
    auto bak = store_format::decode(readText(dir / "save" / "save.json.bak"));
    ASSERT_EQ(bak.status, store_format::Decoded::Status::Ok);
    // The file to link to was removed with the folder, so the backup cannot be a link to it. It
    // holds A = 2 and no B, the state just before the last set.
    EXPECT_EQ(std::get<int>(bak.values["A"]), 2);
}

TEST(FileStore, RealPermissionLossIsSurvived) {
    // The folder loses its write permission for real. Root ignores permissions, so the
    // scenario runs in a child process that, when root, becomes the user "nobody" first.
    TempDir dir;
    const fs::path sub = dir / "save";
    fs::create_directories(sub);
    const bool root = ::geteuid() == 0;
    if (root) {
        // The folder is given to the user the child will become. Otherwise the child could neither
        // write there nor change the permissions below.
        ASSERT_EQ(::chown(sub.c_str(), 65534, 65534), 0);
    }
    // fork copies unwritten output buffers, and the same text could then be printed by both
    // processes.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to go first: once setuid has given up root, the process may no longer
        // change its group. Exit code 100 is kept for this failure and lies above 31, the largest
        // sum of the check bits.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
        // A gtest failure in the child would not reach the parent, so each check sets its own bit.
        // An exit status of 5, for example, means that the checks with 1 and 4 failed.
        int failed = 0;
        {
            log::Capture cap;
            FileStore s(sub / "save.json");
            s.setInt("A", 1);
            // Without write permission on the folder, files can still be found and opened there,
            // but none can be created, renamed or removed, which each save needs.
            fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
            s.setInt("A", 2);
            s.setInt("A", 3);
            if (countLevel(cap, log::Level::Error) != 1) failed |= 1;
            if (!cap.contains(sub.string())) failed |= 2;
            if (s.getInt("A") != 3) failed |= 4;
            fs::permissions(sub, fs::perms::owner_all);
            // The first set after the permission is back writes B and also the A = 3 that was only
            // in memory, which the reopened store checks under bit 16.
            s.setInt("B", 4);
            if (!cap.contains("saved again")) failed |= 8;
        }
        FileStore again(sub / "save.json");
        if (again.getInt("A") != 3 || again.getInt("B") != 4) failed |= 16;
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bit mask)";
}

// ---------------------------------------------------------------------------------------------
// Atomicity: the process dies at every step of a write

TEST(FileStore, DeathAtAnyStepOfAWriteLeavesTheOldOrTheNewFile) {
    TempDir probeDir;
    // Count the file operations of one ordinary set (with a previous file present).
    int steps = 0;
    {
        auto layer = std::make_shared<FaultyLayer>();
        FileStore s(probeDir / "save.json", layer);
        s.setInt("A", 1);
        s.setInt("A", 2);
        // Forgets the operations of opening and of the first two sets, so that steps counts one
        // later set, when a file and a backup already exist.
        layer->calls.clear();
        s.setInt("A", 3);
        steps = static_cast<int>(layer->calls.size());
    }
    ASSERT_GE(steps, 5);

    // The two states differ only in B, so a store that mixes old and new or loses A matches
    // neither.
    StoreValueMap oldState{{"A", 2}, {"B", 0.25f}};
    StoreValueMap newState{{"A", 2}, {"B", 0.75f}};
    int sawOld = 0, sawNew = 0;
    // One round more than the counted steps, so that a set which outlives all of them is tried as
    // well and ends with exit code 0.
    for (int die = 1; die <= steps + 1; ++die) {
        SCOPED_TRACE("dies at step " + std::to_string(die));
        TempDir dir;
        const fs::path file = dir / "save.json";
        {
            FileStore s(file);
            s.setInt("A", 2);
            s.setFloat("B", 0.25f);
        }
        // A real process has to die here. Leaving by an exception or a return would run the
        // destructors, which tidy up and try pending writes again.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto layer = std::make_shared<FaultyLayer>();
            FileStore s(file, layer);
            int n = 0;
            layer->fault = [&](Op op, const fs::path& p) -> std::error_code {
                // The hook is installed after the store was opened and is asked before an
                // operation runs, so n counts only the steps of the set, and with die = 1 not even
                // the first step takes place.
                if (++n == die) {
                    if (op == Op::WriteFile) {  // die half-way through writing
                        std::string half = store_format::encode(newState);
                        // Goes to the real layer directly, so half of the new text does land at
                        // the path being written. The loader must never take it for the save.
                        engine::FileLayer::real()->writeFile(p, half.substr(0, half.size() / 2));
                    }
                    ::_exit(3);
                }
                return {};
            };
            s.setFloat("B", 0.75f);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        log::Capture cap;
        FileStore after(file);
        // The child's temporary file may still lie there under the child's process id. It must be
        // neither loaded nor reported.
        EXPECT_TRUE(cap.lines().empty());
        auto got = snapshot(after);
        bool isOld = sameMaps(got, oldState), isNew = sameMaps(got, newState);
        // Only the whole old or the whole new state is allowed, whichever step the child died at.
        EXPECT_TRUE(isOld || isNew);
        sawOld += isOld;
        sawNew += isNew;
        if (WEXITSTATUS(status) == 0) {
            EXPECT_TRUE(isNew);  // the set returned
        }
        // The backup may be missing if death came while it was being replaced, but if it is there
        // it has to be complete.
        if (fs::exists(dir / "save.json.bak")) {
            auto d = store_format::decode(readText(dir / "save.json.bak"));
            EXPECT_EQ(d.status, store_format::Decoded::Status::Ok);
        }
    }
    // Both outcomes must turn up over all rounds. With only one of them, the points of death would
    // not lie on both sides of the step that puts the new file in place.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}
