// The publisher's three commands, run as programs: a key, a package with its information file,
// and the check of what an update server offers.
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterTestSupport.h"
#include "updater/PackageArchive.h"
#include "utils/AppInfo.h"
#include "utils/FileDescriptor.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <gmock/gmock.h>

#include <fcntl.h>

namespace {

using namespace updatertest;
using ::testing::HasSubstr;

const std::string Tool = VELLMARK_TOOL;

TProgramRun RunTool(const std::vector<std::string> &arguments) {
    return RunProgram(Tool, arguments);
}

class TEntryList final : public IPackageVisitor {
public:
    void Directory(const TPackageEntry &entry) override { Entries.push_back(entry.Path + "/"); }
    void BeginFile(const TPackageEntry &entry) override {
        Entries.push_back(entry.Path + " " + std::to_string(entry.Mode));
        Contents[entry.Path];
        Current = entry.Path;
    }
    void FileData(const char *data, std::size_t size) override { Contents[Current].append(data, size); }
    void EndFile() override {}
    std::vector<std::string> Entries;
    std::map<std::string, std::string> Contents;
    std::string Current;
};

// The bytes of a build as make-update reads them: some code and the build's identity string.
std::string BuildBytes(const std::string &what, const std::string &version, const std::string &key) {
    return "\x7f"
           "ELF " +
           what + std::string(1, '\0') + std::string(BuildIdentityPrefix) + version + ":" + key +
           std::string(1, '\0') + "more code";
}

// A key, a package and its information file in three commands; what they make is what the
// updater accepts.
TEST(ToolUpdate, AKeyAPackageAndItsInformationFile) {
    TTempDir dir;
    const TProgramRun key = RunTool({"update-key", "new", dir.File("update.pem"), dir.File("update.pub")});
    ASSERT_EQ(key.status, 0) << key.err;
    const std::string publicKey = TrimControl(ReadFileBytes(dir.File("update.pub")));
    EXPECT_EQ(key.out, publicKey + "\n");
    EXPECT_EQ(DecodeBase64(publicKey)->size(), 32u);
    EXPECT_EQ(Ed25519PublicKeyOf(ReadFileBytes(dir.File("update.pem"))), *DecodeBase64(publicKey));
    EXPECT_THAT(ReadFileBytes(dir.File("update.pem")),
                ::testing::StartsWith("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_EQ(fs::status(dir.File("update.pem")).permissions(), fs::perms(0600));

    // A key pair is never replaced.
    const std::string pem = ReadFileBytes(dir.File("update.pem"));
    const TProgramRun again = RunTool({"update-key", "new", dir.File("update.pem"), dir.File("other.pub")});
    EXPECT_EQ(again.status, 1);
    EXPECT_THAT(again.err, HasSubstr("File exists"));
    EXPECT_EQ(ReadFileBytes(dir.File("update.pem")), pem);
    EXPECT_FALSE(fs::exists(dir.File("other.pub")));

    fs::create_directories(dir.Path() / "build" / "app");
    const std::string program = BuildBytes("program", "2.1", publicKey);
    const std::string updater = BuildBytes("updater", "2.1", publicKey);
    WriteFileBytes(dir.File("build/app/vellmark"), program);
    WriteFileBytes(dir.File("build/app/Updater.exe"), updater);
    WriteFileBytes(dir.File("build/app/cmake_install.cmake"), "not a program file");
    fs::permissions(dir.File("build/app/vellmark"), fs::perms(0755));
    fs::permissions(dir.File("build/app/Updater.exe"), fs::perms(0750));
    const TProgramRun made = RunTool({"make-update", "--key", dir.File("update.pem"), "--version", "2.1",
                                      dir.File("build/app"), dir.File("out")});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_THAT(made.out, HasSubstr(publicKey));

    const TUpdateInfo info = ReadUpdateInfoFile(dir.File("out/mainappupdate.inf"));
    const TUpdateOffer offer = VerifyUpdateOffer(info, publicKey);
    EXPECT_EQ(offer.Name, "Vellmark");
    EXPECT_EQ(offer.Version, "2.1");
    EXPECT_EQ(offer.Package, "vellmark-2.1.tar.gz");
    const std::string package = ReadFileBytes(dir.File("out/vellmark-2.1.tar.gz"));
    EXPECT_EQ(offer.Size, package.size());
    EXPECT_EQ(HexLower(offer.Sha256), Sha256Hex(package));
    TEntryList list;
    WalkPackageBytes(package, list);
    EXPECT_EQ(list.Entries, (std::vector<std::string>{"vellmark 493", "Updater.exe 488"}));
    EXPECT_EQ(list.Contents["vellmark"], program);
    EXPECT_EQ(list.Contents["Updater.exe"], updater);
}

TEST(ToolUpdate, MakeUpdateRefusesWhatCannotBeAnUpdate) {
    TTempDir dir;
    ASSERT_EQ(RunTool({"update-key", "new", dir.File("k.pem"), dir.File("k.pub")}).status, 0);
    const std::string key = TrimControl(ReadFileBytes(dir.File("k.pub")));
    const std::string otherKey = EncodeBase64(NewEd25519KeyPair().PublicKey);
    fs::create_directories(dir.Path() / "program");
    WriteFileBytes(dir.File("program/vellmark"), "");
    // Builds whose program and updater carry these identities (or bytes without one).
    auto build = [&](const std::string &name, const std::string &program, const std::string &updater) {
        fs::create_directories(dir.Path() / name);
        WriteFileBytes(dir.File(name + "/vellmark"), program);
        WriteFileBytes(dir.File(name + "/Updater.exe"), updater);
        return dir.File(name);
    };
    const std::string good = BuildBytes("program", "2.1", key);
    const std::string left20 =
        build("left-at-2.0", BuildBytes("program", "2.0", key), BuildBytes("u", "2.0", key));
    const std::string keyless =
        build("keyless", BuildBytes("program", "2.1", ""), BuildBytes("u", "2.1", ""));
    const std::string otherKeyed = build("other-key", good, BuildBytes("u", "2.1", otherKey));
    const std::string plain = build("not-a-build", "#!/bin/sh\n", "#!/bin/sh\n");
    const std::string twoIdentities = build("two", good + BuildBytes("again", "2.2", key), good);
    const std::string identityCut = build("cut", good, BuildBytes("u", "2.1", key.substr(0, 40)));
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        int status;
        const char *err;
    } cases[] = {
        {"no updater beside the program",
         {"--key", dir.File("k.pem"), "--version", "2.1", dir.File("program"), dir.File("out")},
         1,
         "Updater.exe is missing"},
        {"version with a comma",
         {"--key", dir.File("k.pem"), "--version", "2,1", dir.File("program"), dir.File("out")},
         1,
         "version must be"},
        {"version with a line break",
         {"--key", dir.File("k.pem"), "--version", "2.1\n", dir.File("program"), dir.File("out")},
         1,
         "version must be"},
        {"public key for a private one",
         {"--key", dir.File("k.pub"), "--version", "2.1", dir.File("program"), dir.File("out")},
         1,
         "not an Ed25519 private key"},
        {"no version", {"--key", dir.File("k.pem"), dir.File("program"), dir.File("out")}, 2, "usage"},
        {"a build left at another version",
         {"--key", dir.File("k.pem"), "--version", "2.1", left20, dir.File("out")},
         1,
         "left-at-2.0/vellmark is a build of version 2.0, not 2.1: build it with -DVELLMARK_APP_VERSION=2.1"},
        {"a build without the update key",
         {"--key", dir.File("k.pem"), "--version", "2.1", keyless, dir.File("out")},
         1,
         "keyless/vellmark was built without an update key and would refuse every later update"},
        {"an updater trusting another key",
         {"--key", dir.File("k.pem"), "--version", "2.1", otherKeyed, dir.File("out")},
         1,
         "other-key/Updater.exe trusts the update key"},
        {"files that are no build",
         {"--key", dir.File("k.pem"), "--version", "2.1", plain, dir.File("out")},
         1,
         "not-a-build/vellmark carries no build identity"},
        {"a key cut short is no identity",
         {"--key", dir.File("k.pem"), "--version", "2.1", identityCut, dir.File("out")},
         1,
         "cut/Updater.exe carries no build identity"},
        {"two identities in one file",
         {"--key", dir.File("k.pem"), "--version", "2.1", twoIdentities, dir.File("out")},
         1,
         "two/vellmark: It carries two build identities, 2.1 and 2.2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"make-update"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const TProgramRun run = RunTool(arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_THAT(run.err, HasSubstr(c.err));
        EXPECT_FALSE(fs::exists(dir.File("out/mainappupdate.inf")));
    }
}

TEST(ToolUpdate, CheckUpdateSaysWhetherTheOfferVerifies) {
    TTempDir dir;
    const TEd25519KeyPair keys = NewEd25519KeyPair();
    WriteFileBytes(dir.File("key.pub"), EncodeBase64(keys.PublicKey) + "\n");
    WriteFileBytes(dir.File("other.pub"), EncodeBase64(NewEd25519KeyPair().PublicKey) + "\n");
    const std::string package = MakePackage(GoodEntries());
    const TUpdateInfo info = SignedInfo(keys.PrivateKeyPem, package);
    const struct {
        const char *name;
        const char *keyFile;
        std::string served;
        int status;
        std::string out;
        const char *err;
    } cases[] = {
        {"verified", "key.pub", package, 0,
         "update: 2.1\nverified: vellmark-2.1.tar.gz, " + std::to_string(package.size()) +
             " bytes, 4 files\n",
         ""},
        {"another key", "other.pub", package, 1, "update: 2.1\n",
         "not verified: The update's signature does not match"},
        {"another package", "key.pub", MakePackage({File("vellmark", "x", 0755)}), 1, "update: 2.1\n",
         "not verified: The update package is"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TUpdateServer server;
        server.Set(UpdateInfoFileName, InfoText(info));
        server.Set(info.Package, c.served);
        TTempDir scratch;
        const TProgramRun run =
            RunProgram(Tool, {"check-update", "--public-key", dir.File(c.keyFile), server.BaseUrl()},
                       {.extraEnvironment = {"TMPDIR=" + scratch.Path().string()}});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_THAT(run.err, ::testing::StartsWith(c.err));
        EXPECT_EQ(scratch.EntryCount(), 0u) << "the tool left its download behind";
    }
}

} // namespace
