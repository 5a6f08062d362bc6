#pragma once

#include <string>
#include <string_view>
#include <vector>

// Plain-word warnings about a joined settings text, for resellers checking a brand: tags the
// fixed reading order never reaches, opening markers without closing markers, lists cut short by
// a gap or the 16 limit, misspelt tags, banner and link entries without "^", banner images that
// cannot be shown or whose banner file is missing in settingsDir (with its trailing separator;
// empty: the current directory), and why the News button would be hidden. Each warning is one
// line. Linear in the size of the text; the number of warnings is bounded.
std::vector<std::string> BrandingWarnings(std::string_view joinedText, const std::string &settingsDir);
