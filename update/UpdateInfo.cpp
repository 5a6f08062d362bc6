#include "update/UpdateInfo.h"

#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <ini.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

namespace {

// Hands inih one line per call from an in-memory text, so the line rules are this program's own.
struct TLineSource {
    std::string_view rest;
};

char *NextLine(char *buffer, int size, void *stream) {
    auto &source = *static_cast<TLineSource *>(stream);
    if (source.rest.empty() || size < 1)
        return nullptr;
    std::string_view line = source.rest;
    const std::size_t end = source.rest.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        source.rest = {};
    } else {
        line = source.rest.substr(0, end);
        const bool crLf =
            source.rest[end] == '\r' && end + 1 < source.rest.size() && source.rest[end + 1] == '\n';
        source.rest.remove_prefix(end + (crLf ? 2 : 1));
    }
    // inih reads an indented line as the continuation of the previous key; here it is a line of its
    // own. The test is inih's own, so nothing it counts as a blank stays in front.
    std::size_t start = 0;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start])))
        ++start;
    line.remove_prefix(start);
    // A line cut at the buffer's end would be read as two lines; an overlong one is left out whole.
    if (line.size() > static_cast<std::size_t>(size) - 1)
        line = {};
    if (!line.empty())
        std::memcpy(buffer, line.data(), line.size());
    buffer[line.size()] = '\0';
    return buffer;
}

struct TCollected {
    TUpdateInfo info;
    std::array<bool, 6> seen{};
};

int OnValue(void *user, const char *section, const char *name, const char *value) {
    auto &collected = *static_cast<TCollected *>(user);
    if (!EqualsNoCase(section, "APPLICATION"))
        return 1;
    TUpdateInfo &info = collected.info;
    const std::array<std::pair<const char *, std::string *>, 6> keys = {{{"Name", &info.Name},
                                                                         {"Version", &info.Version},
                                                                         {"Package", &info.Package},
                                                                         {"Size", &info.Size},
                                                                         {"SHA256", &info.SHA256},
                                                                         {"Signature", &info.Signature}}};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (EqualsNoCase(name, keys[i].first) && !collected.seen[i]) {
            *keys[i].second = value;
            collected.seen[i] = true;
        }
    }
    return 1;
}

// Checks the grammar before from_chars, which on its own would take "inf", "nan", exponents and a
// number followed by other text.
template <typename TNumber> std::optional<TNumber> ParseDecimal(std::string_view text) {
    text = TrimBlanks(text);
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t digitsStart = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    if (at == digitsStart)
        return std::nullopt;
    if (at < text.size() && text[at] == '.') {
        const std::size_t fractionStart = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == fractionStart)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    // from_chars takes a minus but no plus.
    if (text.front() == '+')
        text.remove_prefix(1);
    TNumber number{};
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

} // namespace

TUpdateInfo ParseUpdateInfo(std::string_view data) {
    if (data.size() > MaxUpdateInfoBytes)
        return {};
    data = data.substr(0, data.find('\0'));
    TLineSource source{data};
    TCollected collected;
    // Lines inih cannot parse are passed over; its error result says nothing the check needs.
    (void)ini_parse_stream(&NextLine, &source, &OnValue, &collected);
    return std::move(collected.info);
}

TUpdateInfo ReadUpdateInfoFile(const std::string &path) {
    try {
        return ParseUpdateInfo(ReadFileBytes(path, MaxUpdateInfoBytes));
    } catch (const EFileError &) {
        return {};
    }
}

std::optional<float> ParseDecimalFloat(std::string_view text) {
    return ParseDecimal<float>(text);
}

std::optional<double> ParseDecimalDouble(std::string_view text) {
    return ParseDecimal<double>(text);
}

float RemoteVersionNumber(std::string_view text) {
    return ParseDecimalFloat(text).value_or(0.0f);
}

double CurrentVersionNumber(std::string_view text) {
    return ParseDecimalDouble(text).value_or(0.0);
}

bool IsNewerVersion(std::string_view remoteVersion, std::string_view currentVersion) {
    return CurrentVersionNumber(currentVersion) < static_cast<double>(RemoteVersionNumber(remoteVersion));
}
