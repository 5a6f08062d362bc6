#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The settings container dbsettings.dat on file level: read and rewritten through its transient
// plain copy dbsettings.sim in the same directory, which exists only for the few steps between
// decryption and deletion.

inline constexpr const char *SettingsFileName = "dbsettings.dat";
inline constexpr const char *PlainCopyName = "dbsettings.sim";
// A settings text runs to kilobytes (welcome pages with their pictures, a few hundred at most);
// anything larger is refused before it is decrypted.
inline constexpr std::size_t MaxSettingsBytes = 4u << 20;

// What decrypting the container gave.
enum class TContainerOutcome {
    Ok,          // verifier and authentication code match
    BadCode,     // decrypted, but the authentication code fails: the text is as it decrypted
    BadVerifier, // wrong password or damaged salt or verifier: nothing decrypted, the text is empty
    Truncated,   // shorter than a container's header and code: the text is empty
};

// True when there was a text to read (Ok or BadCode); the program reads the other outcomes as an
// empty text, and never rewrites such a container.
inline bool ContainerDecrypted(TContainerOutcome outcome) {
    return outcome == TContainerOutcome::Ok || outcome == TContainerOutcome::BadCode;
}
const char *DescribeOutcome(TContainerOutcome outcome);

struct TSettingsText {
    std::string Text; // the plain copy's lines, each followed by CR LF
    TContainerOutcome Outcome = TContainerOutcome::Ok;
};

// dbsettings.sim in the directory of containerPath.
std::string PlainCopyPathFor(const std::string &containerPath);

// Decrypts appDir + dbsettings.dat and reads the plain copy as lines. Empty when the file does not
// exist. Throws EFileError when the container cannot be opened or is larger than MaxSettingsBytes,
// or the plain copy cannot be created or read; the copy is deleted on every path.
std::optional<TSettingsText> ReadSettingsText(const std::string &appDir);
// The same for a container of any name; the plain copy goes beside it.
std::optional<TSettingsText> ReadSettingsContainer(const std::string &containerPath);

// Replaces the container with a new one (new salt) holding lines, each followed by CR LF: written
// to the plain copy, encrypted into a temporary file beside the container, flushed to disk and
// renamed over it, so a failure at any step leaves the old container as it was. Throws EFileError.
void WriteSettingsContainer(const std::string &containerPath, const std::vector<std::string> &lines);
