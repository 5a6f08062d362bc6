// Verifying and installing a 30 MB update package, beside `sha256sum` plus `tar -xzf` of the same
// package, in the same run. Ours: the package's SHA-256 and the signed statement checked, then
// the install as the updater runs it (unpack into the staging folder, copy in the copy's own
// files, sync, exchange, remove the old copy). Goal: at most 1.5 x the reference.
#include "updater/Install.h"
#include "updater/PackageArchive.h"
#include "updater/UpdateCrypto.h"
#include "updater/UpdateOffer.h"
#include "utils/FileDescriptor.h"
#include "utils/TextLines.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// environ is passed to posix_spawnp so each spawned tool sees this process's environment.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// Number of timed rounds; the summary reports the fastest time of each side.
constexpr int Rounds = 3;
constexpr int ProgramFiles = 8;
// 7u << 20 is 7,340,032 bytes per file, so ProgramFiles of them unpack to 56 MiB.
constexpr std::size_t FileBytes = 7u << 20; // half random, half text: the package is about 30 MB

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Runs a program with an argument list (no shell), its output to /dev/null; its exit status.
int Run(std::vector<std::string> arguments) {
    // argv points into arguments, which is taken by value so its strings stay alive and writable
    // until the spawned process has been waited for.
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout is redirected; stderr keeps this process's, so a failing tool still shows its
    // message.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0]; a nonzero result means nothing started, and that is
    // reported as -1, like an abnormal exit.
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program files of a large build: compressible like binaries, neither all text nor all noise.
std::vector<std::string> MakeProgramFiles(const fs::path &dir) {
    fs::create_directories(dir);
    // A fixed seed gives the same bytes on every run, so packages and timings compare across runs.
    std::mt19937_64 random(2024);
    std::vector<std::string> files;
    for (int i = 0; i < ProgramFiles; ++i) {
        std::string bytes(FileBytes, '\0');
        // Each 8192-byte block holds 4096 random bytes, then 4096 bytes cycling through the
        // 32-character phrase; k % 32 restarts the phrase at each text half because 4096 is a
        // multiple of 32.
        for (std::size_t at = 0; at < bytes.size(); at += 8192) {
            for (std::size_t k = at; k < std::min(at + 4096, bytes.size()); ++k)
                bytes[k] = static_cast<char>(random());
            for (std::size_t k = at + 4096; k < std::min(at + 8192, bytes.size()); ++k)
                bytes[k] = "call vellmark_core symbol table "[k % 32];
        }
        // The first file takes the program's own name; the rest are part1.bin to part7.bin, which
        // the round's check compares.
        const std::string name = i == 0 ? "vellmark" : "part" + std::to_string(i) + ".bin";
        WriteFileBytes((dir / name).string(), bytes);
        // Marked 0755, like an installed program.
        fs::permissions(dir / name, fs::perms(0755));
        files.push_back((dir / name).string());
    }
    return files;
}

// A copy at the old version: its program files and the brand.
void LayOutOldCopy(const fs::path &dir) {
    fs::create_directories(dir);
    // The old copy's files are filler bytes; after the install, the round's check only looks for
    // dbsettings.dat among them.
    for (const char *name : {"vellmark", "Updater.exe"})
        WriteFileBytes((dir / name).string(), std::string(1u << 20, 'o'));
    for (const char *name : {"dbsettings.dat", "mainskin.dat", "main.ico", "banner1.dat", "banner2.dat"})
        WriteFileBytes((dir / name).string(), std::string(20000, 'b'));
}

} // namespace

int main() {
    const fs::path root = fs::temp_directory_path() / "vellmark-update-bench";
    // Clears anything left by an earlier interrupted run before building the package.
    fs::remove_all(root);
    const std::string package = (root / "vellmark-2.1.tar.gz").string();
    WritePackage(package, MakeProgramFiles(root / "build"));
    // The build folder is removed once it is packed, so only the package remains as input.
    fs::remove_all(root / "build");

    // What the publisher signs for it.
    const TEd25519KeyPair keys = NewEd25519KeyPair();
    TUpdateInfo info;
    info.Name = UpdateProductName;
    info.Version = "2.1";
    info.Package = "vellmark-2.1.tar.gz";
    info.Size = std::to_string(fs::file_size(package));
    {
        TSha256 sha;
        // The whole package is hashed in memory once, outside any timed part.
        const std::string bytes = ReadFileBytes(package, 64u << 20);
        sha.Add(bytes.data(), bytes.size());
        info.SHA256 = HexLower(sha.Finish());
    }
    // The signature is made over UpdateStatement(info) only after every other field is set, so it
    // is computed last.
    info.Signature = EncodeBase64(SignEd25519(keys.PrivateKeyPem, UpdateStatement(info)));
    const std::string publicKey = EncodeBase64(keys.PublicKey);

    // 1e9 seconds starts both minima above any real time, so the first round sets them.
    double bestOurs = 1e9, bestReference = 1e9;
    bool ok = true;
    // The loop also tests ok, so a failed round ends the benchmark after that round prints its
    // times.
    for (int round = 1; round <= Rounds && ok; ++round) {
        const fs::path copy = root / ("copy" + std::to_string(round));
        LayOutOldCopy(copy);
        // tar extracts into its own folder each round, so the reference never writes over the
        // updater's copy.
        const fs::path extracted = root / ("tar" + std::to_string(round));
        fs::create_directories(extracted);
        // Flushes the files just written, so their write-back does not fall inside either timed
        // part.
        Run({"sync"});

        auto start = std::chrono::steady_clock::now();
        try {
            // The timed part verifies the signed statement, then streams the package once through
            // SHA-256 in 64 KiB blocks.
            const TUpdateOffer offer = VerifyUpdateOffer(info, publicKey);
            const TFileDescriptor fd(open(package.c_str(), O_RDONLY | O_CLOEXEC));
            TSha256 sha;
            std::vector<char> block(1 << 16);
            for (ssize_t n; (n = read(fd.Get(), block.data(), block.size())) > 0;)
                sha.Add(block.data(), static_cast<std::size_t>(n));
            // The rewind runs only after the hash matches, and an lseek result other than 0 also
            // counts as failure, since Unpack must read from the start.
            if (sha.Finish() != offer.Sha256 || lseek(fd.Get(), 0, SEEK_SET) != 0)
                throw std::runtime_error("the package does not verify");
            // Unpack, CopyIn, Exchange and RemoveOld run in this order; an exception from any of
            // them fails the round.
            TInstall install(ProgramFolderOf(copy.string()));
            install.Unpack(fd.Get());
            install.CopyIn();
            install.Exchange();
            install.RemoveOld();
        } catch (const std::exception &error) {
            std::printf("our install failed: %s\n", error.what());
            ok = false;
        }
        // The time is taken even after a failure, so the failed round still prints its line.
        const double ours = Seconds(std::chrono::steady_clock::now() - start);

        start = std::chrono::steady_clock::now();
        // The reference runs the two tools one after the other, each as a separate process.
        const int shaStatus = Run({"sha256sum", package});
        const int tarStatus = Run({"tar", "-xzf", package, "-C", extracted.string()});
        const double reference = Seconds(std::chrono::steady_clock::now() - start);
        // Both sides must have written the same files.
        bool same = fs::exists(copy / "dbsettings.dat");
        for (int i = 1; i < ProgramFiles && same; ++i) {
            const std::string name = "part" + std::to_string(i) + ".bin";
            same = fs::exists(copy / name) && fs::exists(extracted / name) &&
                   ReadFileBytes((copy / name).string(), 64u << 20) ==
                       ReadFileBytes((extracted / name).string(), 64u << 20);
        }
        if (shaStatus != 0 || tarStatus != 0 || !same) {
            std::printf("round %d: an install is incomplete (sha256sum %d, tar %d)\n", round, shaStatus,
                        tarStatus);
            ok = false;
        }
        std::printf("round %d: ours %.3f s, sha256sum + tar -xzf %.3f s\n", round, ours, reference);
        bestOurs = std::min(bestOurs, ours);
        bestReference = std::min(bestReference, reference);
    }
    // The temporary tree is removed before either exit, whether a round failed or not.
    fs::remove_all(root);
    if (!ok)
        return 1;
    // Best against best: for example, 0.9 s against 0.7 s gives a ratio of about 1.29, which meets
    // the 1.5 goal.
    const double ratio = bestOurs / bestReference;
    std::printf("Verify and install of a %s-byte package (%d x %zu MiB unpacked, best of %d)\n",
                info.Size.c_str(), ProgramFiles, FileBytes >> 20, Rounds);
    std::printf("  ours                   %.3f s\n", bestOurs);
    std::printf("  sha256sum + tar -xzf   %.3f s\n", bestReference);
    std::printf("  ratio %.2f  (goal <= 1.5)  %s\n", ratio, ratio <= 1.5 ? "met" : "MISSED");
    return 0;
}
