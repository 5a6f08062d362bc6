#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TPictureFormat;

// Where a settings text holds its first NUL byte: reading stops there, and the last read news id
// is never written back into such a file.
struct TNulByte {
    std::size_t Offset = 0; // from the start of the text as stored (decrypted)
    std::size_t Line = 0;   // counted from 1 (0: not known); CR, LF and CR LF end a line
};
// The first NUL byte of rawText, if it holds one.
std::optional<TNulByte> FindNulByte(std::string_view rawText);

// Why the program would not show a banner file it decodes as format (empty: it shows it).
using TBannerProblem =
    std::function<std::optional<std::string>(const std::string &file, TPictureFormat format)>;

// What the checks know besides the text.
struct TWarningContext {
    std::string SettingsDir; // where the banner files are looked for, with its trailing separator
    std::optional<TNulByte> Nul;
    TBannerProblem BannerProblem; // unset: banner files are only looked for, not decoded
};

// Plain-word warnings about a joined settings text, for resellers checking a brand: a NUL byte
// where reading stops, tags the fixed reading order never reaches, opening markers without
// closing markers, lists cut short by a gap or the 16 limit, misspelt tags, banner and link
// entries without "^", banner images that cannot be shown or whose banner file is missing in the
// settings directory (empty: the current directory), an affiliate address left empty, a
// LastNewsId the write-back would not treat as meant, and why the News button would be hidden.
// Each warning is one line. Linear in the size of the text; the number of warnings is bounded.
std::vector<std::string> BrandingWarnings(std::string_view joinedText, const TWarningContext &context);
std::vector<std::string> BrandingWarnings(std::string_view joinedText, const std::string &settingsDir);
