// The whole update against a loopback update server: every refusal leaves the copy and its
// surroundings byte for byte as they were; the good update installs the new files and keeps the
// brand and the user's own; a kill at any point of the install leaves the old or the new copy whole.
#include "updater/UpdateRun.h"
#include "net/HttpClient.h"
#include "platform/Clock.h"
#include "platform/ProgramStarter.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SteppingClock.h"
#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterTestSupport.h"
#include "updater/Install.h"
#include "updater/PackageArchive.h"
#include "updater/UpdateError.h"
#include "utils/FileDescriptor.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace {

using namespace updatertest;
using ::testing::HasSubstr;

class TRecordingView final : public IUpdaterView {
public:
    void ShowStep(EUpdateStep step) override {
        Steps.push_back(step);
        if (CancelAt && *CancelAt == step)
            Cancel = true;
    }
    void ShowProgress(std::uint64_t bytes, std::uint64_t total) override {
        LastBytes = bytes;
        Total = total;
    }
    void SetCancelEnabled(bool enabled) override { CancelEnabled = enabled; }
    bool CancelRequested() const override { return Cancel; }
    void ProcessMessages() override {}
    void ShowWarning(const std::string &message) override { Refusals.push_back(message); }

    std::vector<EUpdateStep> Steps;
    std::vector<std::string> Refusals;
    std::optional<EUpdateStep> CancelAt;
    bool Cancel = false;
    bool CancelEnabled = false;
    std::uint64_t LastBytes = 0;
    std::uint64_t Total = 0;
};

class TRecordingStarter final : public IProgramStarter {
public:
    bool Start(const std::string &program, const std::vector<std::string> &arguments) override {
        Starts.push_back(program);
        EXPECT_TRUE(arguments.empty());
        return true;
    }
    std::vector<std::string> Starts;
};

struct TKeys {
    TEd25519KeyPair Pair = NewEd25519KeyPair();
    std::string PublicBase64 = EncodeBase64(Pair.PublicKey);
};

const TKeys &Keys() {
    static const TKeys keys;
    return keys;
}

// A copy in a folder of its own, the update server, and one run of the updater over them.
class TUpdateFixture {
public:
    TUpdateFixture() {
        LayOutCopy(Copy());
        Publish(MakePackage(GoodEntries()));
    }
    fs::path Copy() const { return Root.Path() / "copy"; }
    TProgramFolder Folder() const { return ProgramFolderOf(Copy().string()); }

    void Publish(const std::string &package, const std::string &version = "2.1") {
        Info = SignedInfo(Keys().Pair.PrivateKeyPem, package, version);
        Package = package;
        Serve();
    }
    void Serve() {
        Server.Set(UpdateInfoFileName, InfoText(Info));
        Server.Set(Info.Package, Package);
    }
    void Resign() {
        Info.Signature = EncodeBase64(SignEd25519(Keys().Pair.PrivateKeyPem, UpdateStatement(Info)));
    }

    EUpdateOutcome Run() {
        THttpClient client(SystemClock());
        TUpdaterContext context{View,     client,    Starter,        SystemClock(),
                                Folder(), PublicKey, BuiltInVersion, Fault};
        context.WaitLimit = std::chrono::milliseconds(300);
        return RunUpdate(context, {Server.BaseUrl(), RunningVersion});
    }

    TTempDir Root;
    TUpdateServer Server;
    TUpdateInfo Info;
    std::string Package;
    std::string PublicKey = Keys().PublicBase64;
    std::string RunningVersion = "2.0";
    std::string BuiltInVersion = "2.0";
    TFaultHook Fault;
    TRecordingView View;
    TRecordingStarter Starter;
};

// A change to the information file's keys, served with the signature it had, or signed anew.
std::function<void(TUpdateFixture &)> Unsigned(std::function<void(TUpdateInfo &)> change) {
    return [change](TUpdateFixture &f) {
        change(f.Info);
        f.Serve();
    };
}
std::function<void(TUpdateFixture &)> Resigned(std::function<void(TUpdateInfo &)> change) {
    return [change](TUpdateFixture &f) {
        change(f.Info);
        f.Resign();
        f.Serve();
    };
}

std::string Read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UpdateRun, EveryRefusalLeavesTheCopyAsItWasAndStartsTheOldProgram) {
    // The good package with more entries, published signed.
    auto with = [](std::vector<TEntry> extra) {
        return [extra](TUpdateFixture &f) {
            std::vector<TEntry> entries = GoodEntries();
            entries.insert(entries.end(), extra.begin(), extra.end());
            f.Publish(MakePackage(entries));
        };
    };
    const struct {
        const char *name;
        std::function<void(TUpdateFixture &)> setUp;
        const char *message;
    } cases[] = {
        {"no key built in", [](TUpdateFixture &f) { f.PublicKey = ""; }, "built without the publisher's key"},
        {"malformed key", [](TUpdateFixture &f) { f.PublicKey = "AAAA"; },
         "key built into this updater is malformed"},
        {"key of another publisher",
         [](TUpdateFixture &f) { f.PublicKey = EncodeBase64(NewEd25519KeyPair().PublicKey); },
         "signature does not match"},
        {"statement changed after signing", Unsigned([](TUpdateInfo &info) { info.Version = "2.2"; }),
         "signature does not match"},
        {"signature cut short", Unsigned([](TUpdateInfo &info) { info.Signature.resize(44); }),
         "no valid signature"},
        {"no signature", Unsigned([](TUpdateInfo &info) { info.Signature.clear(); }), "no valid signature"},
        {"package name with a slash",
         Resigned([](TUpdateInfo &info) { info.Package = "../vellmark-2.1.tar.gz"; }),
         "no valid package file"},
        {"size over 512 MiB", Resigned([](TUpdateInfo &info) { info.Size = "536870913"; }),
         "no valid package size"},
        {"upper-case SHA-256", Resigned([](TUpdateInfo &info) { info.SHA256 = AsciiUpper(info.SHA256); }),
         "no valid SHA-256"},
        {"another product", Resigned([](TUpdateInfo &info) { info.Name = "Otherware"; }), "another product"},
        {"same version as running", [](TUpdateFixture &f) { f.RunningVersion = "2.1"; },
         "not newer than the installed 2.1"},
        {"old package replayed to a newer updater",
         [](TUpdateFixture &f) {
             f.RunningVersion = "1.0";
             f.BuiltInVersion = "2.5";
         },
         "not newer than the installed 2.5"},
        {"information empty", [](TUpdateFixture &f) { f.Server.Set(UpdateInfoFileName, ""); },
         "no valid version"},
        {"information not found", [](TUpdateFixture &f) { f.Server.Remove(UpdateInfoFileName); },
         "could not be reached"},
        {"download longer than its size",
         [](TUpdateFixture &f) { f.Server.Set(f.Info.Package, f.Package + std::string(100000, 'x')); },
         "larger than its signed size"},
        {"download shorter than its size",
         [](TUpdateFixture &f) { f.Server.Set(f.Info.Package, f.Package.substr(0, f.Package.size() - 10)); },
         "shorter than its signed size"},
        // Past the HTTP client's default bound on a body, a package is still read to its signed size.
        {"a package over 64 MiB, downloaded whole",
         [](TUpdateFixture &f) { f.Publish(std::string((65u << 20) + 1, 'z')); },
         "cannot be read as an archive"},
        {"a package over 64 MiB, served one byte longer",
         [](TUpdateFixture &f) {
             f.Publish(std::string(65u << 20, 'z'));
             f.Server.Set(f.Info.Package, f.Package + "z");
         },
         "larger than its signed size"},
        {"other bytes of the same length",
         [](TUpdateFixture &f) {
             std::string forged = f.Package;
             forged[forged.size() / 2] ^= 1;
             f.Server.Set(f.Info.Package, forged);
         },
         "SHA-256 differs"},
        {"package not found", [](TUpdateFixture &f) { f.Server.Remove(f.Info.Package); },
         "could not be downloaded"},
        {"symbolic link", with({{"evil", "/etc/passwd", 0777, AE_IFLNK}}),
         "link, device or other special file (evil)"},
        {"hard link", with({{"twin", "vellmark", 0755, AE_IFREG, true}}),
         "link, device or other special file (twin)"},
        {"FIFO", with({{"pipe", "", 0644, AE_IFIFO}}), "link, device or other special file (pipe)"},
        {"device", with({{"disk", "", 0644, AE_IFCHR}}), "link, device or other special file (disk)"},
        {"absolute name", with({File("/tmp/evil", "x")}), "outside the program folder (/tmp/evil)"},
        {"dot-dot part", with({File("lib/../../evil", "x")}), "outside the program folder (lib/../../evil)"},
        {"brand settings", with({File("dbsettings.dat", "x")}), "brand's file dbsettings.dat"},
        {"brand banner under ./", with({File("./banner3.dat", "x")}), "brand's file banner3.dat"},
        {"brand icon as a folder", with({Folder("main.ico")}), "brand's file main.ico"},
        {"no program", [](TUpdateFixture &f) { f.Publish(MakePackage({File("Updater.exe", "u", 0755)})); },
         "does not hold the program"},
        {"same name twice", with({File("vellmark", "again", 0755)}), "names vellmark twice"},
        {"a name both file and folder", with({File("vellmark/x", "x")}),
         "vellmark both as a file and as a folder"},
        // The copy's entry would be lost with the old copy: the user's folder, file or link.
        {"a file where the copy has a folder", with({File("notes", "x")}),
         "holds notes as a folder, where the update brings a file"},
        {"a folder where the copy has a file", with({Folder("forums.csv"), File("forums.csv/a", "x")}),
         "holds forums.csv as a file, where the update brings a folder"},
        {"a file where the copy has a link", with({File("latest.csv", "x")}),
         "holds latest.csv as a symbolic link, where the update brings a file"},
        {"a folder where the copy has a link", with({Folder("latest.csv"), File("latest.csv/a", "x")}),
         "holds latest.csv as a symbolic link, where the update brings a folder"},
        {"not compressed", [](TUpdateFixture &f) { f.Publish(MakePackage(GoodEntries(), true)); },
         "not gzip-compressed"},
        {"not an archive", [](TUpdateFixture &f) { f.Publish(std::string(1000, 'z')); },
         "cannot be read as an archive"},
        {"more than 10,000 entries",
         [](TUpdateFixture &f) {
             std::vector<TEntry> entries = GoodEntries();
             for (int i = 0; entries.size() < MaxPackageEntries + 1; ++i)
                 entries.push_back(File("many/" + std::to_string(i), ""));
             f.Publish(MakePackage(entries));
         },
         "more than 10,000 entries"},
        {"more than 1 GiB unpacked",
         [](TUpdateFixture &f) {
             std::vector<TEntry> entries = GoodEntries();
             // The package's other files bring the total past the bound.
             TEntry zeros = File("zeros", "");
             zeros.Size = static_cast<std::int64_t>(MaxUnpackedBytes);
             entries.push_back(zeros);
             f.Publish(MakePackage(entries));
         },
         "more than 1 GiB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TUpdateFixture fixture;
        c.setUp(fixture);
        const auto before = Snapshot(fixture.Root.Path());
        EXPECT_EQ(fixture.Run(), EUpdateOutcome::Refused);
        ASSERT_EQ(fixture.View.Refusals.size(), 1u);
        EXPECT_THAT(fixture.View.Refusals[0], HasSubstr(c.message));
        EXPECT_EQ(Snapshot(fixture.Root.Path()), before);
        EXPECT_EQ(fixture.Starter.Starts, std::vector<std::string>{fixture.Copy().string() + "/vellmark"});
    }
}

TEST(UpdateRun, TheGoodUpdateInstallsTheNewFilesKeepsTheBrandAndStartsTheNewProgram) {
    TUpdateFixture fixture;
    fs::permissions(fixture.Copy(), fs::perms(0750));
    const auto before = Snapshot(fixture.Copy());
    EXPECT_EQ(fixture.Run(), EUpdateOutcome::Installed);
    EXPECT_TRUE(fixture.View.Refusals.empty()) << fixture.View.Refusals[0];
    const auto after = Snapshot(fixture.Copy());
    // The package's files, with their modes.
    for (const TEntry &entry : GoodEntries()) {
        SCOPED_TRACE(entry.Name);
        struct stat status {};
        ASSERT_EQ(lstat((fixture.Copy() / entry.Name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, entry.Mode);
        if (entry.Type == AE_IFREG) {
            EXPECT_EQ(Read(fixture.Copy() / entry.Name), entry.Content);
        }
    }
    // The brand and the user's own, byte for byte and mode for mode; nothing else came or went.
    for (const char *kept : {"dbsettings.dat", "mainskin.dat", "main.ico", "banner1.dat", "banner12.dat",
                             "forums.csv", "latest.csv", "notes", "notes/todo.txt"})
        EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
    EXPECT_EQ(after.size(), before.size() + 3); // lib, lib/data.txt, README.txt
    // Nothing is left beside the copy, and the copy keeps its folder's own mode.
    EXPECT_EQ(fixture.Root.EntryCount(), 1u);
    EXPECT_EQ(fs::status(fixture.Copy()).permissions(), fs::perms(0750));
    EXPECT_EQ(fixture.Starter.Starts, std::vector<std::string>{fixture.Copy().string() + "/vellmark"});
    EXPECT_EQ(fixture.View.Steps, (std::vector<EUpdateStep>{EUpdateStep::Information, EUpdateStep::Download,
                                                            EUpdateStep::Verification, EUpdateStep::Waiting,
                                                            EUpdateStep::Install, EUpdateStep::Done}));
    EXPECT_EQ(fixture.View.LastBytes, fixture.Package.size());
    EXPECT_FALSE(fixture.View.CancelEnabled) << "Cancel is off once the install has begun";
}

TEST(UpdateRun, CancelBeforeTheInstallChangesNothingAndStartsTheOldProgram) {
    for (const EUpdateStep step : {EUpdateStep::Download, EUpdateStep::Verification}) {
        SCOPED_TRACE(static_cast<int>(step));
        TUpdateFixture fixture;
        fixture.View.CancelAt = step;
        const auto before = Snapshot(fixture.Root.Path());
        EXPECT_EQ(fixture.Run(), EUpdateOutcome::Cancelled);
        EXPECT_TRUE(fixture.View.Refusals.empty());
        EXPECT_EQ(Snapshot(fixture.Root.Path()), before);
        EXPECT_EQ(fixture.Starter.Starts, std::vector<std::string>{fixture.Copy().string() + "/vellmark"});
    }
}

TEST(UpdateRun, AProgramThatDoesNotCloseStopsTheUpdateWithNothingChanged) {
    TUpdateFixture fixture;
    const auto before = Snapshot(fixture.Root.Path());
    THttpClient client(SystemClock());
    TUpdaterContext context{
        fixture.View, client, fixture.Starter, SystemClock(), fixture.Folder(), fixture.PublicKey, "2.0", {}};
    context.RunningFrom = [](const std::string &) { return std::vector<pid_t>{1234}; };
    context.WaitLimit = std::chrono::milliseconds(200);
    EXPECT_EQ(RunUpdate(context, {fixture.Server.BaseUrl(), "2.0"}), EUpdateOutcome::StillRunning);
    ASSERT_EQ(fixture.View.Refusals.size(), 1u);
    EXPECT_THAT(fixture.View.Refusals[0], HasSubstr("still running"));
    EXPECT_EQ(Snapshot(fixture.Root.Path()), before);
    EXPECT_TRUE(fixture.Starter.Starts.empty()) << "the program still runs; a second one is not started";
}

// Whatever runs from the folder may write into it: written into the old copy after its files were
// copied in, it would go with the old copy.
TEST(UpdateRun, AProgramStartedDuringTheInstallStopsItBeforeTheExchange) {
    TUpdateFixture fixture;
    fs::copy_file("/bin/sleep", fixture.Copy() / "vellmark", fs::copy_options::overwrite_existing);
    const std::string program = (fixture.Copy() / "vellmark").string();
    pid_t child = -1;
    fixture.Fault = [&](EInstallPoint point) {
        if (point != EInstallPoint::CopiedIn)
            return;
        // The user starts the program again from the launcher.
        child = fork();
        if (child == 0) {
            execl(program.c_str(), "vellmark", "30", static_cast<char *>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && ProcessesRunningFrom(fixture.Copy().string()).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    const auto before = Snapshot(fixture.Root.Path());
    const EUpdateOutcome outcome = fixture.Run();
    ASSERT_GT(child, 0);
    EXPECT_EQ(ProcessesRunningFrom(fixture.Copy().string()), std::vector<pid_t>{child});
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(outcome, EUpdateOutcome::StillRunning);
    ASSERT_EQ(fixture.View.Refusals.size(), 1u);
    EXPECT_THAT(fixture.View.Refusals[0], HasSubstr("was started from " + fixture.Copy().string()));
    EXPECT_THAT(fixture.View.Refusals[0], HasSubstr("nothing was changed"));
    EXPECT_EQ(Snapshot(fixture.Root.Path()), before);
    EXPECT_TRUE(fixture.Starter.Starts.empty()) << "the program runs; a second one is not started";
}

TEST(UpdateRun, WaitsForTheProgramRunningFromTheFolder) {
    TUpdateFixture fixture;
    // A real process whose executable lies in the copy: a copy of sleep, ended by the test.
    fs::copy_file("/bin/sleep", fixture.Copy() / "vellmark", fs::copy_options::overwrite_existing);
    const std::string program = (fixture.Copy() / "vellmark").string();
    const pid_t child = fork();
    if (child == 0) {
        execl(program.c_str(), "vellmark", "30", static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    for (int i = 0; i < 200 && ProcessesRunningFrom(fixture.Copy().string()).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ProcessesRunningFrom(fixture.Copy().string()), std::vector<pid_t>{child});
    THttpClient client(SystemClock());
    TUpdaterContext context{
        fixture.View, client, fixture.Starter, SystemClock(), fixture.Folder(), fixture.PublicKey, "2.0", {}};
    int polls = 0;
    context.RunningFrom = [&](const std::string &folder) {
        // The program closes while the updater waits.
        if (++polls == 3) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        return ProcessesRunningFrom(folder);
    };
    EXPECT_EQ(RunUpdate(context, {fixture.Server.BaseUrl(), "2.0"}), EUpdateOutcome::Installed);
    EXPECT_GE(polls, 3);
    EXPECT_EQ(Read(fixture.Copy() / "vellmark"), GoodEntries()[0].Content);
}

// Runs the fixture's update in a child that first becomes another user (become answers false when
// it cannot) and answers "<outcome> <programs started> <first refusal>".
std::string RunInChild(TUpdateFixture &fixture, const std::function<bool()> &become) {
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        if (!become())
            _exit(3);
        const EUpdateOutcome outcome = fixture.Run();
        const std::string message = fixture.View.Refusals.empty() ? "" : fixture.View.Refusals[0];
        const std::string line = std::to_string(static_cast<int>(outcome)) + " " +
                                 std::to_string(fixture.Starter.Starts.size()) + " " + message;
        [[maybe_unused]] ssize_t n = write(report[1], line.data(), line.size());
        _exit(0);
    }
    close(report[1]);
    std::string line;
    char buffer[512];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return line;
}

bool BecomeNobody() {
    return setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
           setresuid(65534, 65534, 65534) == 0;
}

#if defined(__x86_64__)
constexpr std::uint32_t AuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t AuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t AuditArch = 0; // the filter below is not written for this machine
#endif

// Makes renameat2 with RENAME_EXCHANGE fail with EINVAL in this process, as on a file system
// that cannot exchange two names. False when the filter cannot be installed.
bool WithoutRenameExchange() {
    // The flags are renameat2's fifth argument; their low half comes first on these machines.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_EXCHANGE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Without an atomic exchange a crash could leave a mix of old and new: such a file system is found
// before anything is fetched, and said so.
TEST(UpdateRun, AFileSystemThatCannotExchangeFoldersIsRefusedBeforeTheDownload) {
    if (AuditArch == 0)
        GTEST_SKIP() << "no system call filter for this machine";
    TUpdateFixture fixture;
    const auto before = Snapshot(fixture.Root.Path());
    const std::string line = RunInChild(fixture, WithoutRenameExchange);
    EXPECT_THAT(line,
                ::testing::StartsWith(std::to_string(static_cast<int>(EUpdateOutcome::Refused)) + " 1 "));
    EXPECT_THAT(line, HasSubstr("cannot exchange two folders in one step"));
    EXPECT_THAT(line, HasSubstr("nothing was changed"));
    EXPECT_EQ(Snapshot(fixture.Root.Path()), before);
    EXPECT_EQ(fixture.Server.Requests(), 0) << "nothing is fetched for an update that cannot be installed";
}

// Root (CI runs as root) may write anywhere, yet a folder a Debian package installed belongs to the
// package manager: an update behind its back would leave dpkg's file list wrong.
TEST(UpdateRun, AFolderInstalledByAPackageIsLeftToThePackageManagerWhoeverRuns) {
    TUpdateFixture fixture;
    WriteFileBytes((fixture.Copy() / PackageMarkerFileName).string(),
                   "forum-finder-demo\nThe system's package manager updates this folder.\n");
    const auto before = Snapshot(fixture.Root.Path());
    EXPECT_EQ(fixture.Run(), EUpdateOutcome::Refused);
    ASSERT_EQ(fixture.View.Refusals.size(), 1u);
    EXPECT_THAT(fixture.View.Refusals[0], HasSubstr("installed by the Debian package forum-finder-demo"));
    EXPECT_THAT(fixture.View.Refusals[0], HasSubstr("system's package manager"));
    EXPECT_EQ(Snapshot(fixture.Root.Path()), before);
    EXPECT_EQ(fixture.Starter.Starts, std::vector<std::string>{fixture.Copy().string() + "/vellmark"});
    EXPECT_EQ(fixture.Server.Requests(), 0) << "nothing is fetched for an update that cannot be installed";
}

// Whether the user may write the folder and the one above, judged for the effective user as the
// program judges it: as an unprivileged user when the test runs as root, else with modes taken away.
TEST(UpdateRun, WhetherTheFolderAndTheOneAboveMayBeWrittenIsJudgedForTheEffectiveUser) {
    const bool root = geteuid() == 0;
    const struct {
        const char *name;
        std::function<void(TUpdateFixture &)> setUp;
        std::function<bool()> become;
        std::vector<const char *> message;
    } cases[] = {
        {"a folder the user cannot write",
         [root](TUpdateFixture &f) {
             if (!root)
                 fs::permissions(f.Copy(), fs::perms(0500));
         },
         BecomeNobody,
         {"installed for all users", "system's package manager"}},
        {"a folder the effective user cannot write, though the real one may",
         {},
         [] {
             return setgroups(0, nullptr) == 0 && setresgid(0, 65534, 0) == 0 && setresuid(0, 65534, 0) == 0;
         },
         {"installed for all users", "system's package manager"}},
        {"a writable folder in one the user cannot write",
         [root](TUpdateFixture &f) {
             if (!root) {
                 fs::permissions(f.Root.Path(), fs::perms(0555));
                 return;
             }
             lchown(f.Copy().c_str(), 65534, 65534);
             for (const auto &entry : fs::recursive_directory_iterator(f.Copy()))
                 lchown(entry.path().c_str(), 65534, 65534);
         },
         BecomeNobody,
         {"laid out beside", "the folder above it (", ") must be writable"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && !c.setUp)
            continue; // needs a second user
        TUpdateFixture fixture;
        if (root)
            fs::permissions(fixture.Root.Path(), fs::perms(0755)); // the other user must reach the copy
        if (c.setUp)
            c.setUp(fixture);
        const auto before = Snapshot(fixture.Root.Path());
        const std::string line = RunInChild(
            fixture, root ? c.become : [] { return true; });
        EXPECT_THAT(line,
                    ::testing::StartsWith(std::to_string(static_cast<int>(EUpdateOutcome::Refused)) + " 1 "));
        for (const char *part : c.message)
            EXPECT_THAT(line, HasSubstr(part));
        EXPECT_EQ(Snapshot(fixture.Root.Path()), before);
        EXPECT_EQ(fixture.Server.Requests(), 0)
            << "nothing is fetched for an update that cannot be installed";
        fs::permissions(fixture.Root.Path(), fs::perms::owner_all, fs::perm_options::add);
        fs::permissions(fixture.Copy(), fs::perms::owner_all, fs::perm_options::add);
    }
}

// A server that takes the request and never answers: on a clock that moves 20 s at every reading,
// the general client's read timeout of 120 s ends the wait, and the updater hangs up first.
TEST(UpdateRun, AServerThatNeverAnswersIsGivenUpAfterTheReadTimeout) {
    TUpdateFixture fixture;
    TScriptedServer silent({{TScriptedServer::Request(), TScriptedServer::AwaitClose(10000)}});
    const auto before = Snapshot(fixture.Root.Path());
    TSteppingClock clock(20000);
    THttpClient client(clock);
    TUpdaterContext context{fixture.View, client, fixture.Starter, clock, fixture.Folder(), fixture.PublicKey,
                            "2.0",        {}};
    EXPECT_EQ(RunUpdate(context, {silent.Url("/liveupdate/vellmark/"), "2.0"}), EUpdateOutcome::Refused);
    silent.Finish();
    EXPECT_EQ(silent.ClientClosed(), std::vector<bool>{true}) << "the server let go first";
    ASSERT_EQ(fixture.View.Refusals.size(), 1u);
    EXPECT_THAT(fixture.View.Refusals[0], HasSubstr("could not be reached"));
    EXPECT_EQ(Snapshot(fixture.Root.Path()), before);
}

TEST(UpdateRun, TheNextRunRemovesWhatAnInterruptedOneLeftAndInstalls) {
    TUpdateFixture fixture;
    const TProgramFolder folder = fixture.Folder();
    const fs::path staging = fixture.Root.Path() / folder.StagingName();
    fs::create_directories(staging / "lib" / "deep");
    std::ofstream(staging / "vellmark") << "half";
    fs::create_symlink("/etc", staging / "lib" / "link");
    fs::permissions(staging / "lib", fs::perms(0500)); // a read-only folder must go as well
    std::ofstream(fixture.Root.Path() / folder.DownloadName()) << "partial download";
    EXPECT_EQ(fixture.Run(), EUpdateOutcome::Installed);
    EXPECT_EQ(fixture.Root.EntryCount(), 1u);
    EXPECT_TRUE(fs::exists("/etc")) << "a link is removed, never followed";
}

// The install's steps run in a child killed by SIGKILL at one point; the folder then holds the
// old or the new copy whole, and the next start removes what was left beside it.
class TKilledInstall {
public:
    TKilledInstall() {
        LayOutCopy(Root.Path() / "copy");
        Package = MakePackage(GoodEntries());
        std::ofstream(Root.Path() / "package.tgz", std::ios::binary) << Package;
        // The package lies outside the root compared below.
        fs::rename(Root.Path() / "package.tgz", PackageDir.Path() / "package.tgz");
    }
    // Runs the install in a child; hook runs in the child at every point.
    int RunChild(const std::function<void(EInstallPoint)> &hook) {
        const pid_t child = fork();
        if (child == 0) {
            try {
                const TFileDescriptor package(open((PackageDir.Path() / "package.tgz").c_str(), O_RDONLY));
                TInstall install(ProgramFolderOf((Root.Path() / "copy").string()), hook);
                install.Unpack(package.Get());
                install.CopyIn();
                install.Exchange();
                install.RemoveOld();
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    TTempDir Root;
    TTempDir PackageDir;
    std::string Package;
};

TEST(UpdateRun, AKillAtAnyPointOfTheInstallLeavesTheOldOrTheNewCopyWhole) {
    std::map<std::string, std::string> oldCopy;
    std::map<std::string, std::string> newCopy;
    {
        TKilledInstall reference;
        oldCopy = Snapshot(reference.Root.Path() / "copy");
        ASSERT_EQ(reference.RunChild({}), 0);
        newCopy = Snapshot(reference.Root.Path() / "copy");
        ASSERT_NE(oldCopy, newCopy);
        EXPECT_EQ(reference.Root.EntryCount(), 1u);
    }
    const struct {
        EInstallPoint point;
        bool exchanged;
    } points[] = {{EInstallPoint::Unpacking, false},  {EInstallPoint::Unpacked, false},
                  {EInstallPoint::CopyingIn, false},  {EInstallPoint::CopiedIn, false},
                  {EInstallPoint::Exchanging, false}, {EInstallPoint::Exchanged, true},
                  {EInstallPoint::RemovingOld, true}, {EInstallPoint::Removed, true}};
    for (const auto &p : points) {
        SCOPED_TRACE(static_cast<int>(p.point));
        TKilledInstall install;
        const int status = install.RunChild([&](EInstallPoint point) {
            if (point == p.point)
                raise(SIGKILL);
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const fs::path copy = install.Root.Path() / "copy";
        EXPECT_EQ(Snapshot(copy), p.exchanged ? newCopy : oldCopy);
        RemoveInterruptedRun(ProgramFolderOf(copy.string()));
        EXPECT_EQ(install.Root.EntryCount(), 1u);
        EXPECT_EQ(Snapshot(copy), p.exchanged ? newCopy : oldCopy);
    }
}

TEST(UpdateRun, AFailureAtAnyPointBeforeTheExchangeRollsBack) {
    for (const EInstallPoint failAt :
         {EInstallPoint::Unpacking, EInstallPoint::CopyingIn, EInstallPoint::Exchanging}) {
        SCOPED_TRACE(static_cast<int>(failAt));
        TUpdateFixture fixture;
        fixture.Fault = [&](EInstallPoint point) {
            if (point == failAt)
                throw EUpdateRefused("disk full");
        };
        const auto before = Snapshot(fixture.Root.Path());
        EXPECT_EQ(fixture.Run(), EUpdateOutcome::Refused);
        EXPECT_EQ(Snapshot(fixture.Root.Path()), before);
    }
}

// A real SIGKILL sent from outside while the child exchanges the folders: whichever side of the
// exchange it lands on, the folder holds one whole copy.
TEST(UpdateRun, ASigkillDuringTheExchangeLeavesOneWholeCopy) {
    std::map<std::string, std::string> oldCopy;
    std::map<std::string, std::string> newCopy;
    {
        TKilledInstall reference;
        oldCopy = Snapshot(reference.Root.Path() / "copy");
        ASSERT_EQ(reference.RunChild({}), 0);
        newCopy = Snapshot(reference.Root.Path() / "copy");
    }
    TKilledInstall install;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        const TFileDescriptor package(open((install.PackageDir.Path() / "package.tgz").c_str(), O_RDONLY));
        TInstall run(ProgramFolderOf((install.Root.Path() / "copy").string()), [&](EInstallPoint point) {
            if (point == EInstallPoint::Exchanging) {
                [[maybe_unused]] ssize_t n = write(ready[1], "x", 1);
            } else if (point == EInstallPoint::Exchanged) {
                pause(); // the kill lands here at the latest
            }
        });
        run.Unpack(package.Get());
        run.CopyIn();
        run.Exchange();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const fs::path copy = install.Root.Path() / "copy";
    const auto found = Snapshot(copy);
    EXPECT_TRUE(found == oldCopy || found == newCopy);
    RemoveInterruptedRun(ProgramFolderOf(copy.string()));
    EXPECT_EQ(install.Root.EntryCount(), 1u);
    EXPECT_EQ(Snapshot(copy), found);
}

} // namespace
