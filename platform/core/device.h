// Device: what the game asks of the phone it runs on, outside the scene.
//
// Screen orientation, the sleep time-out, quitting (a request the app loop reads), opening a
// web address in the system's browser, and the kind of device. Only http and https addresses
// that name a host and hold no spaces, control characters, line or paragraph separators or
// bidirectional controls (and are valid UTF-8) are opened, handed to the system's opener as
// one argument without a shell; anything else is an error line giving the reason, and is
// ignored. The host is opened and recorded in its ASCII form (labels lower-cased, those with
// other letters as "xn--" punycode), so a look-alike host cannot pass for another; a host
// with a label over 63 bytes or over 253 bytes in that form is refused. With the opener disabled
// (tests, the headless runner) valid addresses are only recorded. Every accepted address is kept in
// openedUrls().
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class ScreenOrientation {
    Portrait,
    LandscapeLeft,
    LandscapeRight,
    PortraitUpsideDown,
    AutoRotation
};
enum class DeviceKind { Handheld, Desktop, Console };

const char* orientationName(ScreenOrientation o);

class Device {
  public:
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;

    ScreenOrientation orientation() const { return orientation_; }
    void setOrientation(ScreenOrientation o) { orientation_ = o; }
    int sleepTimeout() const { return sleepTimeout_; }
    void setSleepTimeout(int t) { sleepTimeout_ = t; }

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    void clearQuitRequest() { quitRequested_ = false; }

    // True when the address was accepted (opened, or recorded with the opener disabled).
    bool openURL(std::string_view url);
    const std::vector<std::string>& openedUrls() const { return opened_; }
    void setOpenerEnabled(bool enabled) { openerEnabled_ = enabled; }
    bool openerEnabled() const { return openerEnabled_; }
    // The program the address is handed to (argv[0], looked up on PATH).
    void setOpenerProgram(std::string program) { opener_ = std::move(program); }

    // An address the opener accepts (see above).
    static bool isOpenableUrl(std::string_view url);
    // Why the opener refuses `url` ("it names no host", ...); empty when it is accepted.
    static std::string urlRefusal(std::string_view url);
    // `url` as it is opened and recorded, its host in ASCII form; empty when it is refused.
    static std::string asciiUrl(std::string_view url);

    DeviceKind kind() const { return kind_; }
    void setKind(DeviceKind k) { kind_ = k; }
    const std::string& platformName() const { return platform_; }
    void setPlatformName(std::string name) { platform_ = std::move(name); }

  private:
    static std::string checkUrl(std::string_view url, std::string& ascii);

    ScreenOrientation orientation_ = ScreenOrientation::LandscapeLeft;
    int sleepTimeout_ = SystemSetting;
    bool quitRequested_ = false;
    bool openerEnabled_ = true;
    std::string opener_ = "xdg-open";
    std::vector<std::string> opened_;
    DeviceKind kind_ = DeviceKind::Handheld;
    std::string platform_ = "Linux";
};

}  // namespace engine
