#pragma once

#include "utils/AppInfo.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The update information file lies in the application directory under this name, and on the
// server in the update folder.
inline constexpr const char *UpdateInfoFileName = "mainappupdate.inf";
// The file is a few lines; anything larger holds no usable version.
inline constexpr std::size_t MaxUpdateInfoBytes = 64u << 10;

// The keys of the section "APPLICATION"; a missing key is empty. The check reads Name and Version;
// the updater also reads what names, measures and signs the package.
struct TUpdateInfo {
    std::string Name;
    std::string Version;
    std::string Package;
    std::string Size;
    std::string SHA256;
    std::string Signature;
};

// Reads the information file's text as an INI file: section and key names match without regard to
// ASCII case; the first value of a key counts; lines end at CR, LF or CR LF and reading stops at the
// first NUL byte; blanks before a line are ignored (there are no continuation lines); a line longer
// than the reader's line limit is skipped whole rather than cut. Text over MaxUpdateInfoBytes gives
// an empty result.
TUpdateInfo ParseUpdateInfo(std::string_view data);
// The same from a file; a file that is missing, unreadable or too large gives an empty result.
TUpdateInfo ReadUpdateInfoFile(const std::string &path);

// A decimal number as version texts write it, whatever the locale says: blanks and tabs around it,
// an optional sign, one or more digits, and optionally a point followed by one or more digits.
// Everything else is not a number: a comma, an exponent, "2.", ".5", "inf", hex digits, trailing
// text such as "2.1abc", an empty text, and a value out of the type's range.
std::optional<float> ParseDecimalFloat(std::string_view text);
std::optional<double> ParseDecimalDouble(std::string_view text);

// The server's version held in 32 bits, as the check compares it (so 2.0000001 equals 2.0); 0 when
// the text is not a number.
float RemoteVersionNumber(std::string_view text);
// The program's own version at full precision; 0 when the text is not a number.
double CurrentVersionNumber(std::string_view text);
// True when the server's version is higher than the current one.
bool IsNewerVersion(std::string_view remoteVersion, std::string_view currentVersion = AppVersion);
