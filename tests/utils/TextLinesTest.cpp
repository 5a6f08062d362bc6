/*
 * Tests the line helpers: joining text into CR LF lines in a string or in place in a TByteBlock,
 * splitting, and reading and writing files as lines. It also covers the byte limits and the
 * failures that throw EFileError.
 */
#include "utils/TextLines.h"

#include "utils/FileError.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(TextLines, JoinNormalisesLineEndsAndStopsAtNul) {
    // Each lone CR, lone LF or CR LF pair ends one line and becomes CR LF, and a last line without
    // an end gets one. A NUL ends the text, dropping the rest. So LF then CR is two ends, while CR
    // then CR LF is a lone CR followed by a pair.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\rb\nc", "a\r\nb\r\nc\r\n"},
        {std::string("first\r\nsec\0ond\r\n", 17), "first\r\nsec\r\n"},
        {std::string("one\n\0two", 8), "one\r\n"},
        {"", ""},
        {"\r\n", "\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"x\r\n", "x\r\n"},
        {"\r", "\r\n"},
        {"x\n\r", "x\r\n\r\n"},
        {"a\r\n\r\nb\r", "a\r\n\r\nb\r\n"},
        {std::string("\0a", 2), ""},
    };
    for (const auto &[data, joined] : cases) {
        EXPECT_EQ(JoinLinesCrLf(std::string_view(data)), joined);
        TByteBlock block(data);
        JoinLinesCrLfInPlace(block);
        EXPECT_EQ(block.View(), joined);
    }
    // SplitLines takes CR LF and a lone LF each as one line end.
    EXPECT_EQ(SplitLines("a\r\n\nb"), (std::vector<std::string>{"a", "", "b"}));
}

// The in-place join against the plain one on every text of up to eight bytes made of a letter,
// CR, LF and NUL: every way line ends can follow each other, lines of every short length.
TEST(TextLines, InPlaceJoinMatchesThePlainJoin) {
    const char alphabet[] = {'a', '\r', '\n', '\0'};
    std::string text;
    std::size_t checked = 0;
    for (std::size_t length = 0; length <= 8; ++length) {
        // Each n spells one text, two bits per byte choosing from alphabet, so all 4^length texts
        // of that length are covered.
        for (std::size_t n = 0; n < (std::size_t{1} << (2 * length)); ++n) {
            text.clear();
            for (std::size_t i = 0; i < length; ++i)
                text += alphabet[(n >> (2 * i)) & 3];
            TByteBlock block(text);
            JoinLinesCrLfInPlace(block);
            ASSERT_EQ(block.View(), JoinLinesCrLf(std::string_view(text))) << testing::PrintToString(text);
            ++checked;
        }
    }
    // The total is 4^0 + 4^1 + ... + 4^8 = (4^9 - 1) / 3 = 87381, so no length or text was
    // skipped.
    EXPECT_EQ(checked, 87381u);
}

TEST(TextLines, BlockReaderJoinsLikeThePlainReader) {
    TTempDir dir;
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"crlf lines", "<li class=g>one\r\n<li class=g>two\r\n"},
        {"long lf lines", std::string(5000, 'x') + "\n" + std::string(7000, 'y') + "\nend"},
        // More lone line ends than the room left for them: the block has to grow after the read.
        {"lone line ends only", std::string(300000, '\n')},
        {"short lf lines",
         [] {
             std::string s;
             for (int i = 0; i < 50000; ++i)
                 s += "ab\n";
             return s;
         }()},
        {"nul", std::string("kept\rline\0dropped\n", 19)},
    };
    for (const auto &c : cases) {
        const std::string path = dir.File(c.name);
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(ReadFileLinesJoinedBlock(path).View(), ReadFileLinesJoined(path)) << c.name;
    }
    WriteFileBytes(dir.File("big"), std::string(100, 'x'));
    // The second argument is a byte limit on the file: 100 bytes fail at 99 and read at 100, even
    // though the result then holds 102 bytes with its CR LF.
    EXPECT_THROW(ReadFileLinesJoinedBlock(dir.File("big"), 99), EFileError);
    EXPECT_EQ(ReadFileLinesJoinedBlock(dir.File("big"), 100).View(), std::string(100, 'x') + "\r\n");
    EXPECT_THROW(ReadFileLinesJoinedBlock(dir.File("missing")), EFileError);
    // Reading a directory throws rather than giving empty text.
    EXPECT_THROW(ReadFileLinesJoinedBlock(dir.Dir()), EFileError);
}

TEST(TextLines, FilesRoundTripWithCrLf) {
    TTempDir dir;
    const std::string path = dir.File("lines.txt");
    // Every line, the last one too, ends with CR LF, and the byte \xe9 is written unchanged, so it
    // round-trips.
    WriteFileLines(path, {"one", "", "th\xe9ree"});
    EXPECT_EQ(ReadFileBytes(path), "one\r\n\r\nth\xe9ree\r\n");
    EXPECT_EQ(ReadFileLines(path), (std::vector<std::string>{"one", "", "th\xe9ree"}));
    EXPECT_EQ(ReadFileLinesJoined(path), "one\r\n\r\nth\xe9ree\r\n");
}

TEST(TextLines, ErrorsAreReported) {
    TTempDir dir;
    EXPECT_THROW(ReadFileBytes(dir.File("missing")), EFileError);
    // A missing parent directory is not created, so the write throws.
    EXPECT_THROW(WriteFileBytes(dir.File("no/such/dir"), "x"), EFileError);
    WriteFileBytes(dir.File("big"), std::string(100, 'x'));
    EXPECT_THROW(ReadFileBytes(dir.File("big"), 99), EFileError);
    EXPECT_EQ(ReadFileBytes(dir.File("big"), 100).size(), 100u);
}

} // namespace
