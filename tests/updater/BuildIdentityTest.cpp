// The identity string a build keeps in its binaries, as the publisher's tools find it.
#include "updater/BuildIdentity.h"
#include "tests/support/TempDir.h"
#include "utils/AppInfo.h"
#include "utils/TextLines.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Linked into this test as into the program and the updater, the build's identity is in the file;
// the prefix the finder itself holds is no identity.
TEST(BuildIdentity, ABinaryCarriesItsBuildsVersionAndKey) {
    const std::optional<TBuildIdentity> identity =
        ReadBuildIdentity(std::filesystem::read_symlink("/proc/self/exe").string());
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->Version, AppVersion);
    EXPECT_EQ(identity->PublicKey, UpdatePublicKey);
}

// The file is read in blocks of 1 MiB: an identity is found wherever it lies against their bounds.
TEST(BuildIdentity, IsFoundAcrossTheBoundsOfTheBlocksRead) {
    const std::string key = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
    const std::string identity = std::string(BuildIdentityPrefix) + "2.1:" + key + std::string(1, '\0');
    constexpr std::size_t Block = 1 << 20;
    for (const std::size_t at : {std::size_t{0}, Block - 130, Block - identity.size(), Block - 20, Block - 1,
                                 Block, 2 * Block - 5}) {
        SCOPED_TRACE(at);
        TTempDir dir;
        std::string bytes(at, 'x');
        bytes += identity + std::string(100, 'y');
        WriteFileBytes(dir.File("vellmark"), bytes);
        EXPECT_EQ(ReadBuildIdentity(dir.File("vellmark")), (TBuildIdentity{"2.1", key}));
    }
    TTempDir dir;
    WriteFileBytes(dir.File("end"),
                   std::string(Block - 3, 'x') + std::string(BuildIdentityPrefix) + "2.1:" + key);
    EXPECT_EQ(ReadBuildIdentity(dir.File("end")), std::nullopt) << "an identity needs its NUL";
}

} // namespace
