// The screenshot mode: which frames become files, what they are called, what the run
// prints, and that a demo run names each picture after the scene it shows.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/scenario.h"
#include "platform/store/prefs_store.h"
#include "render_fixture.h"

using namespace engine;
using namespace rendertest;

namespace {

namespace fs = std::filesystem;

// Runs the screenshot mode end to end and judges it by what it leaves behind: the picture files on
// disk, the lines written to `out`, the exit code and the size of a decoded picture. Each fixture
// test starts from shared options for a 320 by 180 picture of the garage, changes what it needs,
// calls the run and then lists its own output folder. Because that folder carries the test's name,
// tests don't see each other's pictures. The last fixture test goes through the program's command
// line instead, and the naming rule is checked separately without rendering.
class Screenshots : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_OFFSCREEN();
        dir = fs::path(GS_BINARY_DIR) / "test-output" / "render" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Leftovers from an earlier run would show up in `files()`, so the folder goes first. It
        // isn't created again here.
        fs::remove_all(dir);
        options.setup = setupFor("Garage");
        options.screenshotDir = dir;
        options.longSide = 320;
        options.shortSide = 180;
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        // Iterating a folder that doesn't exist throws, so a run that never created it counts as
        // having written nothing.
        if (fs::exists(dir))
            for (const auto& f : fs::directory_iterator(dir))
                names.push_back(f.path().filename().string());
        // Directory order is unspecified. Sorting makes the list comparable, and the zero-padded
        // frame numbers put it in frame order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    app::VisualOptions options;
    std::ostringstream out, err;
};

TEST_F(Screenshots, FramesPicturedAreTheLastOrEveryKth) {
    struct Case {
        int frames, every;
        std::vector<std::string> files;
    };
    // With `every` at 0 only the last frame is kept, so 5 frames give picture 5; with 6 frames and
    // `every` at 3, frames 3 and 6 are kept. The one-frame case must stay last, because its
    // picture is opened after the loop.
    const Case cases[] = {
        {5, 0, {"000005-garage.png"}},
        {6, 3, {"000003-garage.png", "000006-garage.png"}},
        {1, 0, {"000001-garage.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " every " + std::to_string(c.every));
        // Both the pictures and the printed lines of the previous case must go, or they would be
        // counted again in this one.
        fs::remove_all(dir);
        out.str("");
        options.frames = c.frames;
        options.every = c.every;
        ASSERT_EQ(app::runScreenshots(options, out, err), 0) << err.str();
        EXPECT_EQ(files(), c.files);
        // One line per picture, naming the frame, the scene and the file.
        std::istringstream lines(out.str());
        std::string line;
        size_t n = 0;
        for (; std::getline(lines, line); ++n) {
            // Stops before `c.files[n]` could be read past its end when the run prints too many
            // lines; the count after the loop catches too few.
            ASSERT_LT(n, c.files.size());
            EXPECT_NE(line.find("\"scene\":\"Garage\""), std::string::npos) << line;
            EXPECT_NE(line.find(c.files[n]), std::string::npos) << line;
        }
        EXPECT_EQ(n, c.files.size());
    }
    std::string error;
    const PixelImage img = PixelImage::readPng(dir / "000001-garage.png", error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(img.width(), 320);
    EXPECT_EQ(img.height(), 180);
    std::string why;
    EXPECT_TRUE(looksDrawn(img, why)) << why;
}

TEST_F(Screenshots, DemoPicturesNameTheSceneTheyShow) {
    // The boot screen hands over to the garage after 5.5 s; the demo then plays on.
    options.setup = setupFor("Boot");
    options.demo = true;
    options.frames = 400;
    // The expected names need frame 200 to fall before the hand-over and frame 400 after it.
    options.every = 200;
    ASSERT_EQ(app::runScreenshots(options, out, err), 0) << err.str();
    EXPECT_EQ(files(), (std::vector<std::string>{"000200-boot.png", "000400-garage.png"}));
    // The demo's own lines come with the pictures'.
    EXPECT_NE(out.str().find("\"event\":\"scene\""), std::string::npos) << out.str();
}

TEST_F(Screenshots, ArcadeScenesArePicturedInPortraitHoweverTheyAreReached) {
    // Straight from the command line (--scene), and by a script that loads the scene file:
    // neither passes through the garage that turns the screen in play.
    fs::create_directories(dir.parent_path());
    // The script sits beside `dir`, not in it, since each pass of the loop deletes `dir`. The
    // temporary stream closes at the end of its statement, so the text is on disk before the run
    // reads it.
    const fs::path script = dir.parent_path() / "portrait.script";
    std::ofstream(script) << "load-file "
                          << (fs::path(GS_SOURCE_DIR) / "scenes/cs_road.json").string()
                          << "\nframes 2\n";
    for (const bool scripted : {false, true}) {
        SCOPED_TRACE(scripted ? "a script" : "--scene");
        fs::remove_all(dir);
        options.setup = setupFor("CS_StartMenu");
        if (scripted) {
            options.scenario = script;
            // With no scene named in the options, the script alone decides what is loaded.
            options.setup.sceneName.reset();
        }
        options.frames = 2;
        ASSERT_EQ(app::runScreenshots(options, out, err), 0) << err.str();
        const std::vector<std::string> names = files();
        ASSERT_EQ(names.size(), 1u);
        std::string error;
        const PixelImage img = PixelImage::readPng(dir / names[0], error);
        ASSERT_TRUE(error.empty()) << error;
        // Portrait puts the long side upright: 320 becomes the height and 180 the width.
        EXPECT_EQ(img.width(), 180) << names[0];
        EXPECT_EQ(img.height(), 320);
    }
}

TEST_F(Screenshots, BadStartsWriteNothing) {
    struct Case {
        const char* what;
        std::optional<std::string> scene;
        fs::path list;
        int code;
    };
    // The two failures are told apart by exit code: 2 for an unknown scene, 3 for a build list
    // that can't be found.
    const Case cases[] = {
        {"a scene not in the list", "Nowhere", buildList(), 2},
        {"no build list", std::nullopt, fs::path(GS_BINARY_DIR) / "no-such-list.json", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options.setup.sceneName = c.scene;
        options.setup.buildList = c.list;
        EXPECT_EQ(app::runScreenshots(options, out, err), c.code);
        EXPECT_EQ(files(), std::vector<std::string>{});
    }
}

TEST_F(Screenshots, ScenarioPicturesComeAfterTheScriptsFrames) {
    fs::create_directories(dir.parent_path());
    const fs::path script = dir.parent_path() / "screenshots.script";
    std::ofstream(script) << "load Garage\nframes 10\nprint scene\n";
    options.scenario = script;
    // The script plays ten frames, so the multiples of 4 within them, 4 and 8, are pictured; frame
    // 10 is not.
    options.every = 4;
    ASSERT_EQ(app::runScreenshots(options, out, err), 0) << err.str();
    EXPECT_EQ(files(), (std::vector<std::string>{"000004-garage.png", "000008-garage.png"}));
    EXPECT_NE(out.str().find("\"print\":\"scene\""), std::string::npos) << out.str();
}

TEST_F(Screenshots, TheCommandLineRunStartsFromAnEmptyStoreUnlessASaveIsNamed) {
    // The player's save lives under XDG_DATA_HOME: a picture run must neither read it (the
    // garage would show its coins) nor write to it.
    const fs::path home = dir / "data";
    const fs::path save = home / "gearshift" / "save.json";
    fs::create_directories(save.parent_path());
    {
        FileStore store(save);
        store.setInt("TotalCash", 777);
    }
    std::ifstream before(save);
    const std::string saved((std::istreambuf_iterator<char>(before)),
                            std::istreambuf_iterator<char>());
    // Makes sure the reference text really holds the coins; two empty reads would otherwise
    // compare equal at the end.
    ASSERT_NE(saved.find("777"), std::string::npos);
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because `setenv` may invalidate the pointer from `getenv`. Afterwards `previous` only
    // tells whether the variable was set at all.
    const std::string keep = previous ? previous : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string shots = (dir / "cli").string();
    std::vector<std::string> args = {"gearshift", "--screenshot", shots, "--scene",
                                     "Garage",    "--frames",     "3"};
    // These pointers refer into the strings of `args`, which must stay unchanged until `app::main`
    // returns.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const int code = app::main(static_cast<int>(argv.size()), argv.data());
    if (previous)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // Checked only after the environment is restored: a failed assertion leaves the test at once,
    // and later tests would inherit the temporary data folder.
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(fs::exists(fs::path(shots) / "000003-garage.png"));
    std::ifstream in(save);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, saved) << "the player's save is untouched";
}

// Numbers are padded to six digits, spaces and underscores become hyphens, and an empty scene name
// falls back to "scene". Without the padding, "10000" would sort before "2000" as text.
TEST(ScreenshotNames, FrameNumberThenTheSceneInLowerCase) {
    EXPECT_EQ(app::screenshotName(7, "Garage"), "000007-garage.png");
    EXPECT_EQ(app::screenshotName(600, "Loading 1"), "000600-loading-1.png");
    EXPECT_EQ(app::screenshotName(12345, "CS_StartMenu"), "012345-cs-startmenu.png");
    EXPECT_EQ(app::screenshotName(1, ""), "000001-scene.png");
    // Names sort in frame order: frame 10000 after frame 2000.
    EXPECT_LT(app::screenshotName(2000, "Garage"), app::screenshotName(10000, "Garage"));
}

}  // namespace
