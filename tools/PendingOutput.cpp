/*
 * Writes an output file through a hidden temporary beside the target. The constructor makes the
 * temporary with mkstemp and opens FStream on it. Commit closes the stream, renames the temporary
 * over FTarget and clears FTemp, so the destructor deletes the temporary only when no Commit
 * succeeded.
 */
#include "tools/PendingOutput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

TPendingOutput::TPendingOutput(const std::string &target) : FTarget(target) {
    const std::filesystem::path targetPath(target);
    // A bare name such as out.dat has no parent path, so the temporary goes in the current folder,
    // beside the target as the rename needs.
    const std::filesystem::path dir = targetPath.has_parent_path() ? targetPath.parent_path() : ".";
    std::string hiddenName = ".";
    hiddenName.append(targetPath.filename().string()).append(".XXXXXX");
    std::string pattern = (dir / hiddenName).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return;
    // mkstemp makes the file private; give it the mode a plainly created file would have.
    const mode_t mask = umask(0);
    // umask can only be read by setting it, so the old mask is put straight back; a mask of 022
    // gives 0666 & ~022 = 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    FTemp = pattern;
    FStream.open(FTemp, std::ios::binary | std::ios::trunc);
}

TPendingOutput::~TPendingOutput() {
    if (!FTemp.empty()) {
        FStream.close();
        std::remove(FTemp.c_str());
    }
}

bool TPendingOutput::Commit() {
    FStream.close();
    if (FStream.fail())
        return false;
    std::error_code error;
    std::filesystem::rename(FTemp, FTarget, error);
    if (error)
        return false;
    FTemp.clear();
    return true;
}
