/*
 * Keeps a log of advert calls and a shown flag for each banner place, without contacting an advert
 * network. Each Show or Hide call first appends a request through record(), then updates the flags
 * or the interstitial count, and the query methods read the same AdRecord back. That record
 * belongs to the current engine::Session, so changing session changes what all of these static
 * methods see.
 */
#include "platform/packages/ad_service.h"

#include <array>
#include <string_view>

#include "platform/core/engine.h"

namespace {

// The values index both kPlaceNames and AdRecord::shown, so their order must match the name table;
// PlaceCount stays last because it sizes both arrays.
enum Place { AdaptiveTop, Bottom, TopLeft, RectangleTop, RectangleBottomLeft, PlaceCount };

constexpr std::array<const char*, PlaceCount> kPlaceNames = {"AdaptiveTop", "Bottom", "TopLeft",
                                                             "RectangleTop", "RectangleBottomLeft"};

}  // namespace

// The session's advert record.
struct AdRecord {
    std::vector<AdRequest> requests;
    size_t dropped = 0;
    std::array<bool, PlaceCount> shown{};
    // Counted apart from requests, so trimming the log doesn't lower it.
    int interstitials = 0;
};

namespace {

AdRecord& state() {
    return engine::Session::current().part<AdRecord>();
}

// The request keeps a view of operation, not a copy, so pass only string literals. Without a
// running engine the times and frame stay 0.
void record(const char* operation) {
    AdRequest r;
    r.operation = operation;
    if (engine::Engine* e = engine::Session::current().engine()) {
        r.time = e->time().time;
        r.realTime = e->time().realTime;
        r.frame = e->time().frameCount;
    }
    auto& s = state();
    s.requests.push_back(std::move(r));
    if (s.requests.size() > AdService::kMaxRequests) {
        // With 10001 entries over is 1: the oldest is erased and dropped grows by 1, so later
        // requests keep their overall number.
        const size_t over = s.requests.size() - AdService::kMaxRequests;
        s.requests.erase(s.requests.begin(),
                         s.requests.begin() + static_cast<std::ptrdiff_t>(over));
        s.dropped += over;
    }
}

void show(const char* operation, Place place) {
    record(operation);
    state().shown[place] = true;
}

}  // namespace

void AdService::ShowInterstitial() {
    record("ShowInterstitial");
    ++state().interstitials;
}
void AdService::ShowAdaptiveBannerTop() {
    show("ShowAdaptiveBannerTop", AdaptiveTop);
}
void AdService::ShowBannerBottom() {
    show("ShowBannerBottom", Bottom);
}
void AdService::ShowBannerTopLeft() {
    show("ShowBannerTopLeft", TopLeft);
}
void AdService::ShowRectangleBannerTop() {
    show("ShowRectangleBannerTop", RectangleTop);
}
void AdService::ShowRectangleBannerBottomLeft() {
    show("ShowRectangleBannerBottomLeft", RectangleBottomLeft);
}

void AdService::HideTopBanner() {
    record("HideTopBanner");
    auto& s = state().shown;
    s[AdaptiveTop] = s[TopLeft] = s[RectangleTop] = false;
}

void AdService::HideBottomLeftBanner() {
    record("HideBottomLeftBanner");
    state().shown[RectangleBottomLeft] = false;
}

void AdService::HideAllBanners() {
    record("HideAllBanners");
    state().shown.fill(false);
}

const std::vector<AdRequest>& AdService::requests() {
    return state().requests;
}

size_t AdService::droppedRequests() {
    return state().dropped;
}

std::vector<std::string> AdService::operations() {
    std::vector<std::string> out;
    out.reserve(state().requests.size());
    for (const auto& r : state().requests) out.emplace_back(r.operation);
    return out;
}

std::vector<std::string> AdService::shownBanners() {
    std::vector<std::string> out;
    for (int i = 0; i < PlaceCount; ++i)
        if (state().shown[i]) out.emplace_back(kPlaceNames[i]);
    return out;
}

// A name that isn't in the table reads as not shown.
bool AdService::isShown(const std::string& place) {
    for (int i = 0; i < PlaceCount; ++i)
        if (place == kPlaceNames[i]) return state().shown[i];
    return false;
}

int AdService::interstitialCount() {
    return state().interstitials;
}

void AdService::reset() {
    state() = AdRecord{};
}
