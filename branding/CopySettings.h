#pragma once

#include "branding/LastNewsId.h"
#include "branding/SettingsFile.h"

#include <optional>
#include <string>

class TAppDirectory;

// The settings of one copy of the program. A copy whose folder the user can write reads and
// rewrites dbsettings.dat there. Otherwise the rewrite (which stores the last read news id) goes to
// the per-user folder, beside the SHA-256 of the program folder's dbsettings.dat it was made from:
// while that file stays the same the per-user one is read; once it changes (a new brand from a
// package upgrade) the new one is read, and the user's last read news id is kept.

inline constexpr const char *SettingsOriginFileName = "dbsettings.origin";

// The settings text to load the brand from; empty when the program folder holds no
// dbsettings.dat. Throws EFileError as ReadSettingsContainer.
std::optional<TSettingsText> ReadCopySettings(const TAppDirectory &dir);
// The stored last read news id, or empty (no settings file, no tag, a container that did not
// decrypt). Throws EFileError as ReadSettingsContainer.
std::string ReadLastNewsId(const TAppDirectory &dir);
// Stores id as the last read news id. Throws EFileError on I/O errors, leaving every file as it was.
TLastNewsWrite WriteLastNewsId(const TAppDirectory &dir, const std::string &id);
