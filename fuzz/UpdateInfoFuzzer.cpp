// Arbitrary bytes as the update information file: the INI reading and the version decision must
// never crash, and what they take from the file must be a value the check can show and compare.
#include "update/UpdateInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A read value is one line's text: no line break, no NUL.
void CheckValue(const std::string &value) {
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        __builtin_trap();
}

// An accepted number is one the C library reads whole to the same float (the fuzzer runs in the
// C locale); the library takes far more, so only this direction is checked.
void CheckNumber(std::string_view text) {
    const std::optional<float> number = ParseDecimalFloat(text);
    if (!number)
        return;
    const std::string copy(text);
    char *end = nullptr;
    const float library = std::strtof(copy.c_str(), &end);
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0' || library != *number)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const TUpdateInfo info = ParseUpdateInfo(bytes);
    CheckValue(info.Name);
    CheckValue(info.Version);
    CheckNumber(info.Version);
    // An offered version is a number above the program's own.
    if (IsNewerVersion(info.Version) && !(ParseDecimalFloat(info.Version).value_or(0.0f) > 2.0f))
        __builtin_trap();
    // The bytes themselves as a version text, NUL bytes and all.
    if (size <= 256 && bytes.find('\0') == std::string_view::npos)
        CheckNumber(bytes);
    return 0;
}
