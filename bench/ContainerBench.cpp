// Throughput of the settings container on a 256 MiB file, beside the limit the primitives allow:
// every byte passes through AES (keystream) and SHA-1 (HMAC) once, so no implementation can beat
// 1 / (1/sha1 + 1/aes128), both measured here on 256 KiB blocks. Goal: both directions >= 0.8.
// The file-level figures also pay the file system's copies, shown beside them as a plain copy.
#include "branding/AesLib.h"
#include "utils/BuiltInContainer.h"
#include "utils/UUtils.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// 256 MiB is 268,435,456 bytes. With 256 KiB blocks, the SHA-1 and AES passes each loop 1024 times
// over the same block.
constexpr std::size_t FileBytes = 256u << 20;
constexpr std::size_t BlockBytes = 256u << 10;
constexpr int Rounds = 5;

// Streams over memory the buffers already own: no allocation or growth while timing.
class TSpanIn final : public std::streambuf {
public:
    // The get area covers the vector in place, so reads end at bytes.size() and nothing is copied.
    explicit TSpanIn(std::vector<char> &bytes) {
        setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
    }
};
class TSpanOut final : public std::streambuf {
public:
    // The put area is fixed, so output cannot grow past the vector; a write beyond it fails
    // instead. Size counts the bytes written so far.
    explicit TSpanOut(std::vector<char> &bytes) { setp(bytes.data(), bytes.data() + bytes.size()); }
    std::size_t Size() const { return static_cast<std::size_t>(pptr() - pbase()); }
};

// Counts only the calling thread's CPU time, in seconds.
double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// One measured figure: the best of the rounds, in MB/s, by the wall clock and by this thread's
// CPU time (user and kernel; preemption by other processes on a shared machine left out). Every
// figure is taken once per round, interleaved, and the least disturbed round counts.
struct TFigure {
    const char *name;
    std::function<void()> work;
    // The large starting value means the first round always replaces it.
    double bestWall = 1e30;
    double bestCpu = 1e30;
    // Turns the best time into MB/s, with MB meaning 10^6 bytes. For example, 268,435,456 bytes in
    // 0.5 s gives about 537 MB/s.
    double Wall() const { return static_cast<double>(FileBytes) / bestWall / 1e6; }
    double Cpu() const { return static_cast<double>(FileBytes) / bestCpu / 1e6; }
};

void Sha1Pass(const std::vector<unsigned char> &block) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    for (std::size_t done = 0; done < FileBytes; done += block.size())
        EVP_DigestUpdate(ctx, block.data(), block.size());
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
}

void AesPass(const std::vector<unsigned char> &block, std::vector<unsigned char> &out) {
    // ECB without padding turns each 256 KiB update into exactly 256 KiB of output, and every
    // update overwrites out. This times the raw cipher alone.
    const unsigned char key[16] = {1, 2, 3};
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int n = 0;
    for (std::size_t done = 0; done < FileBytes; done += block.size())
        EVP_EncryptUpdate(ctx, out.data(), &n, block.data(), static_cast<int>(block.size()));
    EVP_CIPHER_CTX_free(ctx);
}

// The gcount test writes the last, partial chunk. For a file of exactly 1024 chunks, read 1025
// fails with a count of zero and the loop ends.
void CopyFile(const std::string &from, const std::string &to, std::vector<char> &chunk) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        out.write(chunk.data(), in.gcount());
}

} // namespace

int main() {
    std::vector<unsigned char> block(BlockBytes);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 131 + 7);
    // The extra 16 bytes give room for the one block more than its input that EncryptUpdate may
    // write.
    std::vector<unsigned char> aesOut(BlockBytes + 16);

    // mkdtemp rewrites the XXXXXX in place, so afterwards pattern holds the new folder's path.
    std::string pattern = (std::filesystem::temp_directory_path() / "vellmark-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    const std::string plain = (dir / "plain.bin").string();
    const std::string container = (dir / "dbsettings.dat").string();
    const std::string back = (dir / "back.bin").string();

    std::vector<char> plainBytes(FileBytes);
    for (std::size_t i = 0; i < plainBytes.size(); ++i)
        plainBytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    {
        std::ofstream out(plain, std::ios::binary);
        out.write(plainBytes.data(), static_cast<std::streamsize>(plainBytes.size()));
    }
    // The checks below require the container to be exactly 20 bytes longer than the plain data.
    std::vector<char> containerBytes(FileBytes + 20);
    std::vector<char> backBytes(FileBytes);
    std::vector<char> chunk(BlockBytes);

    // Each step puts ok last in the &&, so an operation still runs and is timed after an earlier
    // failure.
    bool ok = true;
    // The order is fixed: limitOf uses figures 0 and 1, the file limit uses 4, and the verdicts
    // use 2 and 3 (streams) and 5 and 6 (files).
    TFigure figures[] = {
        {"SHA-1 (EVP digest, 256 KiB blocks)", [&] { Sha1Pass(block); }},
        {"AES-128 (EVP ECB, 256 KiB blocks)", [&] { AesPass(block, aesOut); }},
        {"EncryptStream (memory streams)",
         [&] {
             TSpanIn source(plainBytes);
             TSpanOut sink(containerBytes);
             std::istream in(&source);
             std::ostream out(&sink);
             // A new cipher is made on every run, so its setup is part of the time.
             TEncryption cipher(BuiltInPassword, ContainerChunkSize);
             ok = cipher.EncryptStream(in, out) && sink.Size() == containerBytes.size() && ok;
         }},
        {"DecryptStream (memory streams)",
         [&] {
             TSpanIn source(containerBytes);
             TSpanOut sink(backBytes);
             std::istream in(&source);
             std::ostream out(&sink);
             TEncryption cipher(BuiltInPassword, ContainerChunkSize);
             ok = cipher.DecryptStream(in, out, static_cast<std::int64_t>(containerBytes.size())) && ok;
         }},
        {"plain file copy, 256 KiB chunks", [&] { CopyFile(plain, back, chunk); }},
        {"EncryptToFile", [&] { ok = EncryptToFile(plain, container) && ok; }},
        {"DecryptToFile", [&] { ok = DecryptToFile(container, back) && ok; }},
    };
    // Runs every figure once per round, so a disturbance in the machine hits one round of each
    // figure rather than all rounds of one.
    for (int round = 0; round < Rounds; ++round)
        for (TFigure &figure : figures) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuSeconds();
            figure.work();
            figure.bestCpu = std::min(figure.bestCpu, ThreadCpuSeconds() - cpuStart);
            figure.bestWall =
                std::min(figure.bestWall,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    // Checked after all rounds. Within a round, DecryptToFile runs after the plain copy, so
    // back.bin holds the decrypted file.
    ok = ok && backBytes == plainBytes && std::filesystem::file_size(back) == FileBytes &&
         std::filesystem::file_size(container) == FileBytes + 20;
    std::error_code ignored;
    // The error_code overload reports failure instead of throwing, and the result is not looked
    // at.
    std::filesystem::remove_all(dir, ignored);

    // limit = 1/(1/sha1 + 1/aes128); with the file system's copies added, the best a file-to-file
    // run can reach: 1/(1/limit + 1/copy).
    const auto limitOf = [&](double (TFigure::*mbps)() const) {
        // For example, SHA-1 at 1000 MB/s and AES at 2000 MB/s give 1 / (0.001 + 0.0005) ≈ 667
        // MB/s.
        return 1.0 / (1.0 / (figures[0].*mbps)() + 1.0 / (figures[1].*mbps)());
    };
    const double wallLimit = limitOf(&TFigure::Wall);
    const double cpuLimit = limitOf(&TFigure::Cpu);
    std::printf("container, 256 MiB, best of %d interleaved rounds, temp dir %s\n", Rounds,
                dir.parent_path().c_str());
    std::printf("  %-36s %10s %6s %10s %6s\n", "", "wall MB/s", "/limit", "CPU MB/s", "/limit");
    std::printf("  %-36s %10.0f %6.2f %10.0f %6.2f\n", "limit 1/(1/sha1 + 1/aes128)", wallLimit, 1.0,
                cpuLimit, 1.0);
    for (const TFigure &figure : figures)
        std::printf("  %-36s %10.0f %6.2f %10.0f %6.2f\n", figure.name, figure.Wall(),
                    figure.Wall() / wallLimit, figure.Cpu(), figure.Cpu() / cpuLimit);
    // For example, a limit of 667 MB/s and a copy at 2000 MB/s give 1 / (0.0015 + 0.0005) = 500
    // MB/s.
    const double wallFileLimit = 1.0 / (1.0 / wallLimit + 1.0 / figures[4].Wall());
    const double cpuFileLimit = 1.0 / (1.0 / cpuLimit + 1.0 / figures[4].Cpu());
    std::printf("  %-36s %10.0f %6.2f %10.0f %6.2f\n", "file limit 1/(1/limit + 1/copy)", wallFileLimit,
                wallFileLimit / wallLimit, cpuFileLimit, cpuFileLimit / cpuLimit);
    // Compares both directions with 0.8 times the primitives' limit. The file figures are held to
    // that same limit, not to the file limit.
    const auto verdict = [&](double (TFigure::*mbps)() const, double limit, int encrypt, int decrypt) {
        return (figures[encrypt].*mbps)() >= 0.8 * limit && (figures[decrypt].*mbps)() >= 0.8 * limit
                   ? "met"
                   : "NOT met";
    };
    std::printf(
        "  goal, both directions >= 0.80 of limit: streams %s (wall) %s (CPU), files %s (wall) %s (CPU)\n",
        verdict(&TFigure::Wall, wallLimit, 2, 3), verdict(&TFigure::Cpu, cpuLimit, 2, 3),
        verdict(&TFigure::Wall, wallLimit, 5, 6), verdict(&TFigure::Cpu, cpuLimit, 5, 6));
    // Only a failed or mismatched round trip makes the exit code non-zero; a missed speed goal is
    // only printed.
    if (!ok) {
        std::printf("  ERROR: a container operation failed or did not round-trip\n");
        return 1;
    }
    return 0;
}
