#pragma once

#include "branding/BrandingValues.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The settings text read into the branding values, the three candidate lists and the rules
// derived from them. Pure: nothing here touches a file or the process-wide values.

inline constexpr const char *DefaultProductName = "Vellmark";
inline constexpr const char *DefaultMakeMoneyCaption = "Make Money";
// Each list reads the numbers 1 to this, and stops at the first one missing or empty.
inline constexpr int MaxListEntries = 16;
// The affiliate address's placeholder, replaced with exact case.
inline constexpr const char *AffiliateIdPlaceholder = "%%AFFILIATEID%%";
// An AffiliateURL that the replacement would grow past this is left empty.
inline constexpr std::size_t MaxAffiliateURLBytes = 64u << 10;

// url with every "%%AFFILIATEID%%" (exact case) replaced by affiliateId; empty when the
// replacement makes it longer, and longer than MaxAffiliateURLBytes.
std::string AffiliateURLFor(std::string_view url, std::string_view affiliateId);
// How many placeholders url holds, and its size once they are replaced.
std::size_t AffiliatePlaceholderCount(std::string_view url);
std::size_t AffiliateURLSizeFor(std::string_view url, std::string_view affiliateId);

struct TBrandingSettings {
    TBrandingValues Values;               // AffiliateURL with the placeholder already replaced
    std::string MakeMoneyButton;          // the MakeMoneyButton tag as read; not a branding value
    std::vector<std::string> WelcomeList; // complete HTML pages
    std::vector<std::string> BannerList;  // image name "^" click address
    std::vector<std::string> LinkList;    // caption "^" address
    std::string Caption;                  // the main window's caption: name + " v" + AppVersion
    bool NewsButtonVisible = false;       // btnNews
    std::string MakeMoneyCaption;         // btnMakeMoney: MakeMoneyButton, or "Make Money" when empty
};

// One extraction of the reading, in the order the reading makes them.
struct TTagRead {
    std::string Name;        // the tag asked for, e.g. "ApplicationName" or "Welcome3"
    bool OpenFound = false;  // the opening marker stood after From
    bool CloseFound = false; // and its closing marker after that
    std::size_t From = 0;    // offset in the text where the search began
    std::size_t OpenAt = 0;  // offset of the opening marker found
    std::size_t To = 0;      // offset where the next search begins
};

// The 17 single tags in reading order (MakeMoneyButton among them, 13th).
const std::vector<std::string> &SettingsTagNames();
// Their values as held after reading, in the same order: AffiliateURL after the replacement,
// MakeMoneyButton as read.
std::vector<std::string> SettingsTagValues(const TBrandingSettings &settings);

// Reads the joined settings text: the single tags in their fixed order and then the Welcome,
// Banner and Link lists, all from one working buffer consumed by ExtractBetween (offset 0), so a
// tag standing before one read earlier is not found.
TBrandingSettings ReadBrandingSettings(std::string_view joinedText);
// The same, recording every extraction for the warnings.
TBrandingSettings ReadBrandingSettings(std::string_view joinedText, std::vector<TTagRead> &trace);

// News button: the tier (exact case) has both its publisher id and news base URL; "Free" uses
// the Master pair. Any other tier, an empty one included, hides it.
bool NewsButtonVisibleFor(const TBrandingValues &values);
// name + " v" + AppVersion; an empty name shows the product's own name.
std::string CaptionFor(std::string_view applicationName);
