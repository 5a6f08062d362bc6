// vellmark-tool encrypt/decrypt: exit status 1 on a bad container, and never a partial output.
#include "branding/AesLib.h"
#include "tests/branding/ContainerTestSupport.h"
#include "tests/support/TempDir.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace containertest;

namespace {

// The built vellmark-tool binary, its path fixed at build time; each test here runs it as a
// separate process and judges it only by exit status and files.
const std::string Tool = VELLMARK_TOOL_PATH;

TEST(ToolCrypt, EncryptsAndDecryptsWithTheBuiltInPassword) {
    TTempDir dir;
    const std::string text = "<%%ApplicationName%%>Example<%%/ApplicationName%%>\r\n";
    WriteFileBytes(dir.File("settings.txt"), text);
    ASSERT_EQ(RunProgram(Tool, {"encrypt", dir.File("settings.txt"), dir.File("dbsettings.dat")}).status, 0);
    // The 52-byte text must come back as a 72-byte container, so encryption adds 20 bytes to it
    // and does not pad it to any block size.
    EXPECT_EQ(ReadFileBytes(dir.File("dbsettings.dat")).size(), text.size() + 20);
    ASSERT_EQ(RunProgram(Tool, {"decrypt", dir.File("dbsettings.dat"), dir.File("back.txt")}).status, 0);
    EXPECT_EQ(ReadFileBytes(dir.File("back.txt")), text);
    // The input, the container and the decrypted copy; a fourth entry would be a temporary file
    // the tool left behind.
    EXPECT_EQ(dir.EntryCount(), 3u);
}

TEST(ToolCrypt, FailuresLeaveNoOutputAndKeepAnExistingTarget) {
    TTempDir dir;
    WriteFileBytes(dir.File("settings.txt"), std::string(300, 's'));
    ASSERT_EQ(RunProgram(Tool, {"encrypt", dir.File("settings.txt"), dir.File("good.dat")}).status, 0);
    const std::string good = ReadFileBytes(dir.File("good.dat"));
    const struct {
        const char *name;
        std::size_t byte; // flipped; npos: cut to 15 bytes
    } cases[] = {{"header", 9}, {"code", good.size() - 1}, {"ciphertext", 100}, {"short", std::string::npos}};
    // The four cases hit the container's header, its last byte, its ciphertext at byte 100 and its
    // length; the 300-byte text makes byte 100 fall inside the ciphertext.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = good;
        // XOR with 0x10 changes exactly one bit of the chosen byte, so each flipped case damages a
        // single place in an otherwise valid container.
        if (c.byte == std::string::npos)
            damaged.resize(15);
        else
            damaged[c.byte] = static_cast<char>(damaged[c.byte] ^ 0x10);
        WriteFileBytes(dir.File("bad.dat"), damaged);
        // Each damaged container must give exit status 1 and create no new.txt at all.
        EXPECT_EQ(RunProgram(Tool, {"decrypt", dir.File("bad.dat"), dir.File("new.txt")}).status, 1);
        EXPECT_FALSE(std::filesystem::exists(dir.File("new.txt")));
        // An existing target must keep its old content after a failed decrypt, so a failure may
        // not truncate it either.
        WriteFileBytes(dir.File("kept.txt"), "previous");
        EXPECT_EQ(RunProgram(Tool, {"decrypt", dir.File("bad.dat"), dir.File("kept.txt")}).status, 1);
        EXPECT_EQ(ReadFileBytes(dir.File("kept.txt")), "previous");
    }
    // Encrypting a missing input fails the same way and leaves no container behind.
    EXPECT_EQ(RunProgram(Tool, {"encrypt", dir.File("missing.txt"), dir.File("x.dat")}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.dat")));
    // settings.txt, good.dat, bad.dat, kept.txt: no temporary file was left behind.
    EXPECT_EQ(dir.EntryCount(), 4u);
}

} // namespace
