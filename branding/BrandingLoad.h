#pragma once

#include "branding/BrandingSettings.h"
#include "branding/Promotions.h"
#include "branding/SettingsFile.h"

#include <optional>
#include <string>

class TRandomGenerator;

inline constexpr const char *IconFileName = "main.ico";

// Everything the settings load decides, for the main window to apply.
struct TBrandingLoad {
    TBrandingSettings Settings; // the window stores Settings.Values as Branding()
    TPromotions Promotions;
    TContainerOutcome Outcome = TContainerOutcome::Ok; // a damaged container still loads, as it read
    bool SkinFileExists = false;                       // appDir + "mainskin.dat"
    std::optional<std::string> Skin; // its style sheet without file references; empty when missing
                                     // or refused (the built-in one stays)
    std::string IconFile;            // appDir + "main.ico" when it exists, else empty
};

// The whole settings load: decrypt and read dbsettings.dat, derive the rules, choose the
// promotions, look for the skin and icon files. Empty when dbsettings.dat does not exist (the
// window then changes nothing). Throws EFileError as ReadSettingsText. Sets no process-wide value.
std::optional<TBrandingLoad> LoadBrandingSettings(const std::string &appDir, TRandomGenerator &random);
