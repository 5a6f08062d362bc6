#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The settings container dbsettings.dat on file level. It is decrypted in memory only: the
// reseller's settings never lie on disk in plain text.

inline constexpr const char *SettingsFileName = "dbsettings.dat";
// A settings text runs to kilobytes (welcome pages with their pictures, a few hundred at most);
// anything larger is refused before it is decrypted.
inline constexpr std::size_t MaxSettingsBytes = 4u << 20;
// The largest container that can hold such a text: salt, verifier and code around it.
inline constexpr std::size_t MaxContainerBytes = MaxSettingsBytes + 64;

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
    std::string Text; // the decrypted lines up to the first NUL byte, each followed by CR LF
    TContainerOutcome Outcome = TContainerOutcome::Ok;
    // Where the decrypted text holds its first NUL byte (reading stopped there), as a byte offset
    // into the decrypted text; a rewrite would lose everything after it.
    std::optional<std::size_t> NulOffset;
};

// The container's bytes, or nothing when the file does not exist. Throws EFileError when it
// cannot be read, is not a regular file or is larger than MaxContainerBytes.
std::optional<std::string> ReadContainerBytes(const std::string &containerPath);
// Decrypts container bytes with the built-in password and reads the text as lines.
TSettingsText DecryptSettings(std::string_view container);
// Both of the above; empty when the file does not exist.
std::optional<TSettingsText> ReadSettingsContainer(const std::string &containerPath);

// Replaces the container with a new one (new salt) holding lines, each followed by CR LF:
// encrypted in memory into a private temporary file beside the container, flushed to disk and
// renamed over it, so a failure at any step leaves the old container as it was. Throws EFileError.
void WriteSettingsContainer(const std::string &containerPath, const std::vector<std::string> &lines);
// The same for a small file of any content (no encryption): the atomic replace alone.
void ReplaceFileAtomically(const std::string &path, std::string_view bytes);
