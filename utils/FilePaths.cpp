/*
 * The directory part is cut after the last '/'; the file test uses stat, which follows links.
 */
#include "utils/FilePaths.h"

#include <sys/stat.h>

std::string DirectoryOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    // "a/b/c.txt" gives "a/b/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsRegularFile(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
