// The device service: orientation, sleep, quit, device kind and opening web addresses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace engine;

namespace {

TEST(DeviceTest, DefaultsSuitAPhoneGame) {
    Engine e;
    Device& d = e.service<Device>();
    EXPECT_EQ(d.orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(d.kind(), DeviceKind::Handheld);
    EXPECT_FALSE(d.quitRequested());
    d.setSleepTimeout(Device::NeverSleep);
    EXPECT_EQ(d.sleepTimeout(), -1);
    d.quit();
    EXPECT_TRUE(d.quitRequested());
}

TEST(DeviceTest, OnlyHttpAndHttpsAddressesAreOpened) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"http://example.com", true},
        {"https://play.example.com/store/apps/details?id=com.gearshift&hl=en", true},
        {"https://example.com/$(id)`x`;|&", true},  // odd but harmless: never reaches a shell
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"http://x; rm -rf /", false},
        {"https://a.com/\nrm", false},
        {"http://", false},
        {"https:///path", false},
        {"http://-n", false},
        {"  http://example.com", false},
        {"HTTP://EXAMPLE.COM", false},
    };
    Device d;
    d.setOpenerEnabled(false);
    std::vector<std::string> accepted;
    for (const Case& c : cases) {
        log::Capture cap;
        EXPECT_EQ(d.openURL(c.url), c.accepted) << c.url;
        EXPECT_EQ(!cap.lines().empty() && cap.lines().back().level == log::Level::Error, !c.accepted) << c.url;
        if (c.accepted) accepted.push_back(c.url);
    }
    EXPECT_EQ(d.openedUrls(), accepted);
}

TEST(DeviceTest, OpenerGetsTheAddressAsItsOnlyArgument) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gs_opener_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "opener";
    const fs::path out = dir / "args";
    {
        std::ofstream s(script);
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \"" << out.string()
          << ".tmp\" \"" << out.string() << "\"\n";
    }
    fs::permissions(script, fs::perms::owner_all);

    Device d;
    d.setOpenerProgram(script.string());
    const std::string url = "https://example.com/a?b=1&c=$(touch${IFS}pwned);d`id`";
    ASSERT_TRUE(d.openURL(url));

    std::string text;
    for (int i = 0; i < 500 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    EXPECT_EQ(text, "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    fs::remove_all(dir);
}

}  // namespace
