// The device service: orientation, sleep, quit, device kind and opening web addresses.
#include "platform/core/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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

TEST(DeviceTest, OnlyHttpAndHttpsAddressesWithAHostAndNothingHiddenAreOpened) {
    struct Case {
        const char* url;
        const char* refusal;  // the reason the error line gives; null: accepted
    };
    const char* scheme = "only http:// and https:// addresses are opened";
    const char* noHost = "it names no host";
    const Case cases[] = {
        {"http://example.com", nullptr},
        {"https://play.example.com/store/apps/details?id=com.gearshift&hl=en", nullptr},
        {"https://example.com/$(id)`x`;|&", nullptr},  // odd but harmless: never reaches a shell
        {"http://[::1]:8080/x", nullptr},
        {"https://user@example.com:443/#top", nullptr},
        {"https://b\xC3\xBC"
         "cher.example/",
         nullptr},  // a name in UTF-8
        {"", scheme},
        {"file:///etc/passwd", scheme},
        {"javascript:alert(1)", scheme},
        {"market://details?id=x", scheme},
        {"HTTP://EXAMPLE.COM", scheme},
        {"  http://example.com", scheme},
        {"http://", noHost},
        {"https:///path", noHost},
        {"http://?x", noHost},
        {"http://#frag", noHost},
        {"http://:80", noHost},
        {"http://user@:80/", noHost},
        {"http://[]/", noHost},
        {"http://-n", "its host begins with '-'"},
        {"http://x; rm -rf /", "it holds a space"},
        {"https://a.com/\nrm", "it holds a control character"},
        {"https://a.com/\xC2\x85", "it holds a control character"},
        {"https://a.com/\xE2\x80\xA8x", "it holds a line or paragraph separator"},
        {"https://a.com/\xE2\x80\xA9x", "it holds a line or paragraph separator"},
        {"https://a.com/\xE2\x80\xAEgnp.exe", "it holds a bidirectional control character"},
        {"https://a.com/\xE2\x81\xA6x", "it holds a bidirectional control character"},
        {"https://a.com/\xC0\xAF", "it is not valid UTF-8"},
        {"https://a.com/\xFF", "it is not valid UTF-8"},
        {"http://a.com:8o/", "its port is not a number"},
    };
    // Spaces and characters that show as nothing, in the host and in the path.
    const char* invisible = "it holds a space or an invisible character";
    std::vector<std::string> hidden;
    for (const char* cp :
         {"\xC2\xA0", "\xE2\x80\x82", "\xE2\x80\xAF", "\xE1\x9A\x80", "\xE3\x80\x80",
          "\xE2\x80\x8B", "\xE2\x80\x8D", "\xE2\x81\xA0", "\xEF\xBB\xBF", "\xC2\xAD",
          "\xEF\xB8\x8F", "\xE3\x85\xA4", "\xF3\xA0\x80\x81"})
        for (const char* where : {"https://ex%sample.com/", "https://example.com/a%sb"}) {
            char url[64];
            std::snprintf(url, sizeof url, where, cp);
            hidden.push_back(url);
        }
    Device d;
    d.setOpenerEnabled(false);
    std::vector<std::string> accepted;
    for (const Case& c : cases) {
        log::Capture cap;
        EXPECT_EQ(d.openURL(c.url), c.refusal == nullptr) << c.url;
        EXPECT_EQ(Device::urlRefusal(c.url), c.refusal ? c.refusal : "") << c.url;
        if (c.refusal) {
            ASSERT_EQ(cap.lines().size(), 1u) << c.url;
            const std::string& line = cap.lines().back().text;
            EXPECT_EQ(cap.lines().back().level, log::Level::Error) << c.url;
            EXPECT_NE(line.find(c.refusal), std::string::npos) << line;
            // The line quotes the address with nothing that could reorder or break it.
            for (unsigned char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << line;
        } else {
            accepted.push_back(c.url);
        }
    }
    for (const std::string& url : hidden) {
        EXPECT_FALSE(d.openURL(url)) << url;
        EXPECT_EQ(Device::urlRefusal(url), invisible) << url;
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
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \""
          << out.string() << ".tmp\" \"" << out.string() << "\"\n";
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
