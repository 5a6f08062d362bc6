// The last read news id in the settings container: read anywhere, written back line by line.
#include "branding/CopySettings.h"
#include "branding/SettingsFile.h"
#include "platform/AppDir.h"
#include "tests/branding/BrandingTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace brandingtest;

namespace {

class LastNewsIdFile : public ::testing::Test {
protected:
    std::string Container() const { return dir.File("dbsettings.dat"); }
    void Brand(const std::string &plain) { WriteContainer(Container(), plain); }
    std::string Plain() const { return DecryptContainer(Container()); }

    TTempDir dir;
    const TAppDirectory directory{dir.Dir(), true};
};

TEST_F(LastNewsIdFile, MissingSettingsFile) {
    EXPECT_EQ(ReadLastNewsId(directory), "");
    EXPECT_EQ(WriteLastNewsId(directory, "1234"), TLastNewsWrite::NoSettingsFile);
    EXPECT_TRUE(FileNames(dir).empty());
}

TEST_F(LastNewsIdFile, AppendsThenReplacesItsLineAndWritesCrLf) {
    Brand("<%%ApplicationName%%>Example<%%/ApplicationName%%>\nsecond line\rthird\r\n");
    EXPECT_EQ(ReadLastNewsId(directory), "");
    const std::string before = ReadFileBytes(Container());

    ASSERT_EQ(WriteLastNewsId(directory, "1234"), TLastNewsWrite::Written);
    EXPECT_EQ(Plain(), "<%%ApplicationName%%>Example<%%/ApplicationName%%>\r\nsecond line\r\nthird\r\n"
                       "<%%LastNewsId%%>1234<%%/LastNewsId%%>\r\n");
    EXPECT_EQ(ReadLastNewsId(directory), "1234");
    // A new salt: the container differs from its first byte on.
    const std::string after = ReadFileBytes(Container());
    EXPECT_NE(after.substr(0, 8), before.substr(0, 8));

    ASSERT_EQ(WriteLastNewsId(directory, "1240"), TLastNewsWrite::Written);
    EXPECT_EQ(Plain(), "<%%ApplicationName%%>Example<%%/ApplicationName%%>\r\nsecond line\r\nthird\r\n"
                       "<%%LastNewsId%%>1240<%%/LastNewsId%%>\r\n");
    EXPECT_EQ(ReadLastNewsId(directory), "1240");
    // No plain copy and no temporary file stay behind.
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"dbsettings.dat"});
}

TEST_F(LastNewsIdFile, ReplacesTheWholeLineHoldingTheMarker) {
    Brand("<%%AboutText%%>a<%%/AboutText%%><%%LastNewsId%%>7<%%/LastNewsId%%>\r\nafter\r\n");
    EXPECT_EQ(ReadLastNewsId(directory), "7");
    ASSERT_EQ(WriteLastNewsId(directory, "8"), TLastNewsWrite::Written);
    EXPECT_EQ(Plain(), "<%%LastNewsId%%>8<%%/LastNewsId%%>\r\nafter\r\n");
}

TEST_F(LastNewsIdFile, LowerCaseMarkerIsReadButNotReplaced) {
    Brand("<%%lastnewsid%%>5<%%/LASTNEWSID%%>\r\n");
    EXPECT_EQ(ReadLastNewsId(directory), "5");
    ASSERT_EQ(WriteLastNewsId(directory, "9"), TLastNewsWrite::Written);
    EXPECT_EQ(Plain(), "<%%lastnewsid%%>5<%%/LASTNEWSID%%>\r\n<%%LastNewsId%%>9<%%/LastNewsId%%>\r\n");
    EXPECT_EQ(ReadLastNewsId(directory), "5");
}

TEST_F(LastNewsIdFile, KeepsTheContainersPermissions) {
    Brand("x\r\n");
    ASSERT_EQ(chmod(Container().c_str(), 0640), 0);
    ASSERT_EQ(WriteLastNewsId(directory, "1"), TLastNewsWrite::Written);
    struct stat status {};
    ASSERT_EQ(stat(Container().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A container it could not read is never replaced: neither an empty text sealed anew nor a
// damaged one under a fresh code.
TEST_F(LastNewsIdFile, LeavesAContainerItCouldNotReadByteForByte) {
    const std::string text = "<%%ApplicationName%%>Example<%%/ApplicationName%%>\r\n";
    const struct {
        const char *name;
        std::size_t flip;
    } cases[] = {{"verifier", 9}, {"salt", 0}, {"ciphertext", 12}, {"code", text.size() + 19}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Brand(text);
        std::string damaged = ReadFileBytes(Container());
        damaged[c.flip] = static_cast<char>(damaged[c.flip] ^ 0x20);
        WriteFileBytes(Container(), damaged);
        EXPECT_EQ(StoreLastNewsId(Container(), "99"), TLastNewsWrite::NotRead);
        EXPECT_EQ(WriteLastNewsId(directory, "99"), TLastNewsWrite::NotRead);
        EXPECT_EQ(ReadFileBytes(Container()), damaged);
        EXPECT_EQ(FileNames(dir), std::set<std::string>{"dbsettings.dat"});
    }
    WriteFileBytes(Container(), "short");
    EXPECT_EQ(StoreLastNewsId(Container(), "99"), TLastNewsWrite::NotRead);
    EXPECT_EQ(ReadFileBytes(Container()), "short");
}

// The id comes from the news service: a line break, or the tag's own closing marker, in it would
// add tags to the brand.
TEST_F(LastNewsIdFile, RefusesAnIdThatIsNoNumber) {
    Brand("x\r\n");
    const std::string before = ReadFileBytes(Container());
    for (const std::string &id :
         {std::string("1\r\n<%%Welcome1%%>x<%%/Welcome1%%>"), std::string("1\n2"), std::string("1\r"),
          std::string("1\0"
                      "2",
                      3),
          std::string("7<%%/LastNewsId%%><%%Link5%%>Click^file:///etc/passwd<%%/Link5%%>"),
          std::string("12a"), std::string("+"), std::string(" 12"), std::string(21, '9')}) {
        EXPECT_EQ(StoreLastNewsId(Container(), id), TLastNewsWrite::BadId) << id;
        EXPECT_EQ(ReadFileBytes(Container()), before);
    }
    for (const char *id : {"", "0", "-3", "+12", "99999999999999999999"})
        EXPECT_EQ(StoreLastNewsId(Container(), id), TLastNewsWrite::Written) << id;
}

// A rewrite adds the tag line (and CR LF to bare LFs); a text the reader would then refuse keeps
// the file it reads today.
TEST_F(LastNewsIdFile, ARewriteTheReaderWouldRefuseLeavesTheFile) {
    Brand(std::string(MaxSettingsBytes - 10, 'x') + "\r\n");
    const std::string before = ReadFileBytes(Container());
    EXPECT_EQ(StoreLastNewsId(Container(), "5"), TLastNewsWrite::TooLarge);
    EXPECT_EQ(ReadFileBytes(Container()), before);
}

TEST(SettingsFile, OutcomesOfDamagedContainers) {
    TTempDir dir;
    const std::string path = dir.File("dbsettings.dat");
    WriteContainer(path, "abc\r\n");
    std::string container = ReadFileBytes(path);
    container[10] = static_cast<char>(container[10] ^ 0x01); // first ciphertext byte
    WriteFileBytes(path, container);
    auto text = ReadSettingsContainer(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Outcome, TContainerOutcome::BadCode);
    EXPECT_EQ(text->Text, "`bc\r\n");

    container[8] = static_cast<char>(container[8] ^ 0x01);
    WriteFileBytes(path, container);
    text = ReadSettingsContainer(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Outcome, TContainerOutcome::BadVerifier);
    EXPECT_EQ(text->Text, "");

    WriteFileBytes(path, std::string(19, 'x'));
    text = ReadSettingsContainer(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Outcome, TContainerOutcome::Truncated);
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"dbsettings.dat"});
}

// The reader stops at a NUL byte: what follows it is never read, and a rewrite of what was read
// would drop it for good.
TEST_F(LastNewsIdFile, LeavesATextHoldingANulByteForByte) {
    const std::string text = std::string("<%%ApplicationName%%>Example<%%/ApplicationName%%>\r\n\0", 53) +
                             "<%%AboutText%%>after the NUL<%%/AboutText%%>\r\n";
    Brand(text);
    const auto read = ReadSettingsContainer(Container());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Text, "<%%ApplicationName%%>Example<%%/ApplicationName%%>\r\n");
    EXPECT_EQ(read->NulOffset, std::optional<std::size_t>(52));
    const std::string before = ReadFileBytes(Container());
    EXPECT_EQ(StoreLastNewsId(Container(), "5"), TLastNewsWrite::HoldsNul);
    EXPECT_EQ(WriteLastNewsId(directory, "5"), TLastNewsWrite::HoldsNul);
    EXPECT_EQ(ReadFileBytes(Container()), before);
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"dbsettings.dat"});
}

TEST(SettingsFile, RefusesATextLargerThanTheReaderTakes) {
    TTempDir dir;
    WriteContainer(dir.File("dbsettings.dat"), std::string(MaxSettingsBytes + 1, 'a'));
    EXPECT_THROW(ReadSettingsContainer(dir.File("dbsettings.dat")), EFileError);
    // Far too large: refused before anything is decrypted.
    std::filesystem::resize_file(dir.File("dbsettings.dat"), MaxContainerBytes + 1);
    EXPECT_THROW(ReadSettingsContainer(dir.File("dbsettings.dat")), EFileError);
    EXPECT_EQ(FileNames(dir), std::set<std::string>{"dbsettings.dat"});
}

} // namespace
