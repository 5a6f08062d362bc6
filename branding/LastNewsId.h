#pragma once

#include <string>
#include <string_view>
#include <vector>

// The last read news id, a tag of the settings file outside the reading order, read and written
// each time on a fresh copy of the text and never kept in memory.

inline constexpr const char *LastNewsIdOpen = "<%%LastNewsId%%>";
inline constexpr const char *LastNewsIdClose = "<%%/LastNewsId%%>";

// The stored id, or empty (no settings file, no tag, or a container that did not decrypt). The
// tag may stand anywhere, its markers in any ASCII case. Throws EFileError as ReadSettingsText.
std::string ReadLastNewsId(const std::string &appDir);
// The id in a joined settings text.
std::string LastNewsIdFromText(std::string_view joinedText);

enum class TLastNewsWrite {
    Written,
    NoSettingsFile, // nothing to write into
    NotRead,        // the container failed its verifier or authentication code: left byte for byte
    BadId,          // the id is not empty nor a decimal integer (sign, at most 20 digits)
    TooLarge,       // rewritten with CR LF the text would exceed what the reader accepts: left as is
};

inline constexpr std::size_t MaxNewsIdDigits = 20;
// Empty, or an optional sign and 1 to MaxNewsIdDigits decimal digits.
bool IsStorableNewsId(std::string_view id);

// Stores id in appDir + dbsettings.dat: the first line holding "<%%LastNewsId%%>" with exactly
// this case is replaced whole by the tag line, or the tag line is appended; every line is written
// back with CR LF under a new salt, replacing the container atomically. True when written.
// Throws EFileError on I/O errors, leaving the old container in place.
bool WriteLastNewsId(const std::string &appDir, const std::string &id);
// The same for a container of any name.
TLastNewsWrite StoreLastNewsId(const std::string &containerPath, const std::string &id);
// The lines with the tag line put in, as the write-back does.
std::vector<std::string> WithLastNewsId(std::vector<std::string> lines, const std::string &id);
