/*
 * Checks how a JSON build list becomes an ordered list of scene names and files. The fixture lays
 * out a temporary folder with two small scene files, and its read helper writes the list text
 * beside them before handing the path to readBuildListEntries. The result is either the entries or
 * an empty optional with an error text, and the tests check both outcomes, including the mode that
 * accepts files not yet present.
 */
#include "platform/scene/build_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

class BuildListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        // Tests within one process reuse the name, so TearDown must remove it.
        dir = fs::temp_directory_path() / ("gs_build_list_" + std::to_string(::getpid()));
        fs::create_directories(dir / "levels");
        std::ofstream(dir / "levels" / "garage.json") << "{}";
        std::ofstream(dir / "menu.json") << "{}";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::optional<std::vector<engine::BuildListEntry>> read(const std::string& text,
                                                            std::string& error,
                                                            bool filesLater = false) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // it is read. Each call replaces the previous list.
        std::ofstream(dir / "build_list.json") << text;
        return engine::readBuildListEntries(dir / "build_list.json", error, filesLater);
    }

    fs::path dir;
};

TEST_F(BuildListTest, ReadsEntriesInOrderWithFilesBesideTheList) {
    std::string error;
    auto list = read(
        R"([{"name": "Garage", "file": "levels/garage.json"}, {"name": "MainMenu", "file": "menu.json"}])",
        error);
    ASSERT_TRUE(list) << error;
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].name, "Garage");
    EXPECT_EQ((*list)[0].file, dir / "levels/garage.json");
    EXPECT_EQ((*list)[1].name, "MainMenu");
    EXPECT_EQ(engine::makeBuildList(*list).size(), 2u);
}

TEST_F(BuildListTest, BadListsNameTheEntryAndField) {
    struct Case {
        const char* text;
        const char* mention;
    };
    // Entries are counted from 0, so a repeated name is reported at entry 1, the second mention.
    const Case cases[] = {
        {R"({"name": "Garage"})", "expected a list"},
        {R"([{"name": "Garage", "file": "menu.json"}, {"name": "Garage", "file": "menu.json"}])",
         "entry 1: field 'name': scene 'Garage' is listed twice"},
        {R"([{"name": "Garage", "file": "nowhere.json"}])", "entry 0: field 'file': no scene file"},
        {R"([{"name": "", "file": "menu.json"}])", "entry 0: field 'name'"},
        {R"([{"name": "Garage", "file": "menu.json", "index": 3}])",
         "entry 0: field 'index': unknown key"},
        {R"([{"name": "Garage")", "not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(read(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.mention), std::string::npos) << c.text << " -> " << error;
        EXPECT_NE(error.find("build_list.json"), std::string::npos) << error;
    }
}

// The page's list, whose other scenes come while the first plays: an absent file is accepted
// (its load fails later if it never comes), a bad entry still is not.
TEST_F(BuildListTest, FilesThatComeLaterMayBeAbsentButEntriesAreStillChecked) {
    std::string error;
    auto list =
        read(R"([{"name": "Garage", "file": "menu.json"}, {"name": "Road", "file": "later.json"}])",
             error, true);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ((*list)[1].file, dir / "later.json");
    // later.json is absent but allowed here, so the repeated name is the one thing left to refuse.
    EXPECT_FALSE(
        read(R"([{"name": "Road", "file": "later.json"}, {"name": "Road", "file": "menu.json"}])",
             error, true));
    EXPECT_NE(error.find("listed twice"), std::string::npos) << error;
}

}  // namespace
