#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TSettingsText;

// The last read news id, a tag of the settings file outside the reading order, read and written
// each time on a fresh copy of the text and never kept in memory. This is the container level;
// branding/CopySettings.h decides which container a copy of the program reads and writes.

inline constexpr const char *LastNewsIdOpen = "<%%LastNewsId%%>";
inline constexpr const char *LastNewsIdClose = "<%%/LastNewsId%%>";

// The id in a joined settings text: the tag may stand anywhere, its markers in any ASCII case.
std::string LastNewsIdFromText(std::string_view joinedText);

enum class TLastNewsWrite {
    Written,
    NoSettingsFile, // nothing to write into
    NotRead,        // the container failed its verifier or authentication code: left byte for byte
    HoldsNul,       // the text holds a NUL byte, where reading stops: a rewrite would cut it there
    BadId,          // the id is not empty nor a decimal integer (sign, at most 20 digits)
    TooLarge,       // rewritten with CR LF the text would exceed what the reader accepts: left as is
};

inline constexpr std::size_t MaxNewsIdDigits = 20;
// Empty, or an optional sign and 1 to MaxNewsIdDigits decimal digits.
bool IsStorableNewsId(std::string_view id);

// The lines to write for storing id into settings, or why the container must stay as it is: the
// first line holding "<%%LastNewsId%%>" with exactly this case is replaced whole by the tag line,
// or the tag line is appended.
TLastNewsWrite LinesWithLastNewsId(const TSettingsText &settings, const std::string &id,
                                   std::vector<std::string> &lines);
// Stores id in the container at containerPath: every line is written back with CR LF under a new
// salt, replacing the container atomically. Throws EFileError on I/O errors, leaving the old
// container in place.
TLastNewsWrite StoreLastNewsId(const std::string &containerPath, const std::string &id);
// The lines with the tag line put in, as the write-back does.
std::vector<std::string> WithLastNewsId(std::vector<std::string> lines, const std::string &id);
