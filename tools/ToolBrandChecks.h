#pragma once

#include "branding/BrandingWarnings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The checks show-settings and make-copy run on a brand's settings text.

// A plain settings file as the program would read it once encrypted: its joined lines, and where
// it holds a NUL byte. Throws EFileError.
struct TPlainSettings {
    std::string Joined;
    std::optional<TNulByte> Nul;
};
TPlainSettings ReadPlainSettings(const std::string &path);

// BrandingWarnings with the NUL byte, and with the banner files decoded as the program decodes
// them; a tool built without Qt's image readers checks only their names and presence, and says so.
std::vector<std::string> BrandChecks(std::string_view joinedText, const std::string &settingsDir,
                                     std::optional<TNulByte> nul);

// Why the program would hide a banner file; unset when this tool cannot decode pictures.
// (ToolPicturesQt.cpp or ToolPicturesNone.cpp, by the build.)
TBannerProblem ToolBannerProblem();
