// The identity string a build keeps in its binaries, as the publisher's tools find it.
#include "updater/BuildIdentity.h"
#include "tests/support/RunProgram.h"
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

// What the build is configured with is checked at once: a key that is no key would only show when
// every update is refused.
TEST(BuildIdentity, ConfiguringTakesAVersionAndAWholeKeyOnly) {
    const std::string key = "OE6QtrJrJoR1bUmRE5gWtOYviwX9HwHF7Px05lHYV1M=";
    const struct {
        const char *name;
        std::string version;
        std::string key;
        const char *refusal; // nullptr: accepted
    } cases[] = {
        {"no key", "2.0", "", nullptr},
        {"a key", "2.1", key, nullptr},
        {"a few Base64 characters", "2.0", "AAAA", "VELLMARK_UPDATE_PUBLIC_KEY must be"},
        {"no padding", "2.0", key.substr(0, 43) + "A", "VELLMARK_UPDATE_PUBLIC_KEY must be"},
        {"unused bits set", "2.0", key.substr(0, 42) + "N=", "VELLMARK_UPDATE_PUBLIC_KEY must be"},
        {"64 bytes", "2.0", key.substr(0, 43) + key.substr(0, 44) + "=",
         "VELLMARK_UPDATE_PUBLIC_KEY must be"},
        {"a line break inside", "2.0", key.substr(0, 20) + "\n" + key.substr(21),
         "VELLMARK_UPDATE_PUBLIC_KEY must be"},
        {"a version of three parts", "2.0.1", "", "VELLMARK_APP_VERSION must be"},
        {"no version", "", key, "VELLMARK_APP_VERSION must be"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TProgramRun run =
            RunProgram(VELLMARK_CMAKE, {"-DVERSION=" + c.version, "-DKEY=" + c.key, "-P",
                                        VELLMARK_SOURCE_DIR "/cmake/VellmarkIdentity.cmake"});
        EXPECT_EQ(run.status, c.refusal ? 1 : 0) << run.err;
        if (c.refusal) {
            EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
        }
    }
}

} // namespace
