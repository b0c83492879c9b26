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

// Orientation, kind and the quit flag are read from an untouched engine, before any setter runs.
// The rest pins two contracts: NeverSleep is stored as -1, and quit() only raises a flag, since
// the test carries on after calling it.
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

// Every address goes through both openURL, which acts and logs, and urlRefusal, which only gives
// the reason, so the two can't drift apart.
TEST(DeviceTest, OnlyHttpAndHttpsAddressesWithAHostAndNothingHiddenAreOpened) {
    struct Case {
        const char* url;
        const char* refusal;  // the reason the error line gives; null: accepted
    };
    const char* scheme = "only http:// and https:// addresses are opened";
    const char* noHost = "it names no host";
    // A row passes only if its own reason is given, not just any refusal. The scheme match is
    // exact: capitals or leading spaces already fail it, before the host is considered.
    const Case cases[] = {
        {"http://example.com", nullptr},
        {"https://play.example.com/store/apps/details?id=com.gearshift&hl=en", nullptr},
        {"https://example.com/$(id)`x`;|&", nullptr},  // odd but harmless: never reaches a shell
        {"http://[::1]:8080/x", nullptr},
        {"https://user@example.com:443/#top", nullptr},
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
    // Built at run time because each of the 13 characters is tried in two positions, giving 26
    // addresses.
    std::vector<std::string> hidden;
    for (const char* cp :
         {"\xC2\xA0", "\xE2\x80\x82", "\xE2\x80\xAF", "\xE1\x9A\x80", "\xE3\x80\x80",
          "\xE2\x80\x8B", "\xE2\x80\x8D", "\xE2\x81\xA0", "\xEF\xBB\xBF", "\xC2\xAD",
          "\xEF\xB8\x8F", "\xE3\x85\xA4", "\xF3\xA0\x80\x81"})
        for (const char* where : {"https://ex%sample.com/", "https://example.com/a%sb"}) {
            // The longest result is 26 bytes plus the terminator. A longer pattern has to stay
            // below 64, as snprintf would cut it without failing the test.
            char url[64];
            std::snprintf(url, sizeof url, where, cp);
            hidden.push_back(url);
        }
    Device d;
    // Keeps accepted addresses from being handed to a real program. openURL must still return true
    // and record them, which the last check relies on.
    d.setOpenerEnabled(false);
    std::vector<std::string> accepted;
    for (const Case& c : cases) {
        // A new capture for each case, so the count of one line below covers this address alone.
        // urlRefusal runs inside it too and so must add no line of its own.
        log::Capture cap;
        EXPECT_EQ(d.openURL(c.url), c.refusal == nullptr) << c.url;
        EXPECT_EQ(Device::urlRefusal(c.url), c.refusal ? c.refusal : "") << c.url;
        if (c.refusal) {
            // ASSERT rather than EXPECT: with nothing captured, the back() calls below would read
            // from an empty list.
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
    // Compares content and order, so a refused address that was recorded anyway would show up
    // here, including those from the hidden list.
    EXPECT_EQ(d.openedUrls(), accepted);
}

TEST(DeviceTest, HostsAreOpenedAndRecordedInTheirAsciiForm) {
    struct Case {
        const char* url;
        const char* opened;  // null: refused for a label or host too long
    };
    // 63 bytes is the longest label allowed and 253 the longest host: three labels of 63, three
    // dots and 61 more make 189 + 3 + 61 = 253.
    const std::string label63(63, 'a'),
        host253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    const std::string long63 = "http://" + label63 + ".com/",
                      long64 = "http://a" + long63.substr(7);
    const std::string host253Url = "http://" + host253 + "/", host254Url = "http://c" + host253;
    // A label of 20 code points whose ASCII form is 64 bytes ("xn--" and 60 digits): twenty
    // ideographs 397 apart, from U+4E00.
    std::string ideographs = "http://";
    // Each code point lies between U+0800 and U+FFFF, so it takes three UTF-8 bytes; U+4E00
    // becomes E4 B8 80. The raw label is therefore 60 bytes and would pass a limit of 63, which
    // shows that the length must be measured on the ASCII form.
    for (long cp = 0x4E00; cp < 0x4E00 + 20 * 397; cp += 397) {
        ideographs += static_cast<char>(0xE0 | (cp >> 12));
        ideographs += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        ideographs += static_cast<char>(0x80 | (cp & 0x3F));
    }
    // Some literals are split after a hex escape because the next letter is itself a hex digit:
    // joined, "\xBC" would swallow the c of "cher". The last rows point into the strings above,
    // which must stay unchanged while the table is in use.
    const Case cases[] = {
        {"https://example.com/Path?Q=1", "https://example.com/Path?Q=1"},
        {"https://WWW.Example.COM/Path", "https://www.example.com/Path"},  // the path keeps case
        {"https://b\xC3\xBC"
         "cher.example/",
         "https://xn--bcher-kva.example/"},
        {"https://B\xC3\x9C"
         "CHER.example/",
         "https://xn--bcher-kva.example/"},  // capital U+00DC lowered
        {"https://user@m\xC3\xBC"
         "nchen.de:8080/x#\xC3\xBC",
         "https://user@xn--mnchen-3ya.de:8080/x#\xC3\xBC"},  // only the host changes
        {"http://\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.gr",
         "http://xn--hxargifdar.gr"},
        {"http://\xCE\xA0\xCE\xB1\xCF\x81\xCE\xAC\xCE\xB4\xCE\xB5\xCE\xB9\xCE\xB3\xCE\xBC\xCE"
         "\xB1.example",
         "http://xn--hxajbheg2az3al.example"},  // Greek capital pi lowered
        {"http://\xC5\x81\xC3\x93"
         "D\xC5\xB9.pl/",
         "http://xn--d-uga0v4h.pl/"},  // Latin Extended-A capitals, odd and even
        {"http://\xC4\xB0stanbul.tr/", "http://xn--istanbul-o0e.tr/"},  // I with dot: i, U+0307
        {"http://\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.example",
         "http://xn--e1afmkfd.example"},  // Cyrillic, capital first
        {"http://\xE4\xBE\x8B\xE3\x81\x88.jp/", "http://xn--r8jz45g.jp/"},
        {"http://\xE3\x83\x89\xE3\x83\xA1\xE3\x82\xA4\xE3\x83\xB3\xE5\x90\x8D\xE4\xBE\x8B"
         "\xE3\x80\x82\xE4\xB8\xAD\xE6\x96\x87",
         "http://xn--eckwd4c7cu47r2wf.xn--fiq228c"},  // an ideographic full stop between
        // RFC 3492's sample (L): ASCII and ideographs mixed in one label.
        {"http://3\xE5\xB9\xB4"
         "B\xE7\xB5\x84\xE9\x87\x91\xE5\x85\xAB\xE5\x85\x88\xE7\x94\x9F/",
         "http://xn--3b-ww4c5e180e575a65lsy2b/"},
        {"http://[::1]:8080/x", "http://[::1]:8080/x"},
        {long63.c_str(), long63.c_str()},
        {long64.c_str(), nullptr},
        {host253Url.c_str(), host253Url.c_str()},
        {host254Url.c_str(), nullptr},
        {ideographs.c_str(), nullptr},
    };
    Device d;
    d.setOpenerEnabled(false);
    std::vector<std::string> opened;
    for (const Case& c : cases) {
        log::Capture cap;
        EXPECT_EQ(d.openURL(c.url), c.opened != nullptr) << c.url;
        EXPECT_EQ(Device::asciiUrl(c.url), c.opened ? c.opened : "") << c.url;
        if (c.opened) {
            // The record must hold the converted address, not the one passed in.
            opened.push_back(c.opened);
        } else {
            ASSERT_EQ(cap.lines().size(), 1u) << c.url;
            // Label and host limits share this wording, so the check doesn't tell which of them
            // refused the address.
            EXPECT_NE(cap.lines().back().text.find("longer than"), std::string::npos)
                << cap.lines().back().text;
        }
    }
    EXPECT_EQ(d.openedUrls(), opened);
}

// Runs a real script as the opener and has it report the arguments it was given.
TEST(DeviceTest, OpenerGetsTheAddressAsItsOnlyArgument) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("gs_opener_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "opener";
    const fs::path out = dir / "args";
    {
        // The inner scope closes the file before it is run; Linux refuses to execute a file still
        // open for writing.
        std::ofstream s(script);
        // The script writes its argument count and first argument to a temporary name, then
        // renames it. The polling loop thus finds either no file or a complete one.
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out.string() << ".tmp\"\nmv \""
          << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    }
    // A file made by ofstream has no execute permission.
    fs::permissions(script, fs::perms::owner_all);

    Device d;
    d.setOpenerProgram(script.string());
    // If a shell ever expanded this, touch would create a file named "pwned". ${IFS} takes the
    // place of a space, which openURL would refuse.
    const std::string url = "https://example.com/a?b=1&c=$(touch${IFS}pwned);d`id`";
    ASSERT_TRUE(d.openURL(url));

    std::string text;
    // The script may still be running when openURL returns, so wait up to about 5 seconds (500
    // times 10 ms). A file that isn't there yet reads as empty and the loop goes on.
    for (int i = 0; i < 500 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    EXPECT_EQ(text, "1\n" + url + "\n");
    // Looks both beside the script and in the working directory, where a relative touch would
    // land.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
    fs::remove_all(dir);
}

}  // namespace
