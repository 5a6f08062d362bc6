#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text as one gzip member (RFC 1952), what `gzip -9 -c` would write; empty when zlib fails.
std::optional<std::string> GzipCompress(std::string_view text);
