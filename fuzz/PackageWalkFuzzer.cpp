// Arbitrary bytes as an update package: the walker must end every input with entries or a
// refusal, never a crash, and every entry it hands on must be one the install may write: a plain
// relative name inside the folder, never a brand file, within the bounds of count and size.
#include "updater/PackageArchive.h"
#include "updater/UpdateError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class TCheckingVisitor final : public IPackageVisitor {
public:
    void Directory(const TPackageEntry &entry) override { Check(entry); }
    void BeginFile(const TPackageEntry &entry) override {
        Check(entry);
        if (FInFile)
            __builtin_trap();
        FInFile = true;
    }
    void FileData(const char *, std::size_t size) override {
        if (!FInFile || size == 0)
            __builtin_trap();
        FBytes += size;
        if (FBytes > MaxUnpackedBytes)
            __builtin_trap();
    }
    void EndFile() override {
        if (!FInFile)
            __builtin_trap();
        FInFile = false;
    }

private:
    void Check(const TPackageEntry &entry) {
        if (++FEntries > MaxPackageEntries || entry.Path.empty() || entry.Path.front() == '/' ||
            entry.Path.back() == '/' || (entry.Mode & ~0777u) != 0)
            __builtin_trap();
        const std::string wrapped = "/" + entry.Path + "/";
        if (wrapped.find("//") != std::string::npos || wrapped.find("/./") != std::string::npos ||
            wrapped.find("/../") != std::string::npos)
            __builtin_trap();
        if (IsBrandFileName(entry.Path.substr(0, entry.Path.find('/'))))
            __builtin_trap();
    }

    std::size_t FEntries = 0;
    std::uint64_t FBytes = 0;
    bool FInFile = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    TCheckingVisitor visitor;
    try {
        WalkPackageBytes(std::string_view(reinterpret_cast<const char *>(data), size), visitor);
    } catch (const EUpdateRefused &) {
    }
    return 0;
}
