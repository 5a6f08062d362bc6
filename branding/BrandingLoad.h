#pragma once

#include "branding/BrandingSettings.h"
#include "branding/Promotions.h"
#include "branding/SettingsFile.h"

#include <optional>
#include <string>

class TAppDirectory;
class TRandomGenerator;

inline constexpr const char *IconFileName = "main.ico";

// Everything the settings load decides, for the main window to apply.
struct TBrandingLoad {
    TBrandingSettings Settings; // the window stores Settings.Values as Branding()
    TPromotions Promotions;
    TContainerOutcome Outcome = TContainerOutcome::Ok; // a damaged container still loads, as it read
    bool SkinFileExists = false;                       // mainskin.dat in the program folder
    std::optional<std::string> Skin; // its style sheet without file references; empty when missing
                                     // or refused (the built-in one stays)
    std::string IconFile;            // the program folder's main.ico when it exists, else empty
};

// The whole settings load: decrypt and read dbsettings.dat in memory, derive the rules, choose the
// promotions, look for the skin and icon files. Empty when dbsettings.dat does not exist (the
// window then changes nothing). Throws EFileError as ReadCopySettings. Sets no process-wide value.
std::optional<TBrandingLoad> LoadBrandingSettings(const TAppDirectory &dir, TRandomGenerator &random);
