/*
 * Checks EscapeForLine against a table: printable ASCII passes unchanged, a backslash is doubled,
 * CR, LF and tab become letter escapes, and every other byte becomes a two-digit lowercase hex
 * escape.
 */
#include "utils/LineEscape.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeForLine, KeepsPrintableAsciiAndEscapesTheRest) {
    const struct {
        std::string in;
        const char *out;
    } cases[] = {
        {"plain text ~!@#$%^&*()", "plain text ~!@#$%^&*()"},
        {"a\\b", "a\\\\b"},
        {"\r\n\t", "\\r\\n\\t"},
        {std::string("\0\x01\x1f", 3), "\\x00\\x01\\x1f"},
        {"\x7f\x80\xe9\xff", "\\x7f\\x80\\xe9\\xff"},
        {"\\x41", "\\\\x41"}, // an escape-looking text stays distinguishable
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EscapeForLine(c.in), c.out) << c.out;
}

} // namespace
