#pragma once

#include "tests/support/TempDir.h"
#include "utils/TextLines.h"
#include "utils/UUtils.h"

#include <filesystem>
#include <set>
#include <string>

namespace brandingtest {

inline const std::string DemoBrandDir = std::string(VELLMARK_DEMO_BRAND_DIR) + "/";

// Encrypts plain text into path the way a copy is branded, leaving no plain file behind.
inline void WriteContainer(const std::string &path, const std::string &plain) {
    const std::string plainPath = path + ".plain";
    WriteFileBytes(plainPath, plain);
    const bool ok = EncryptToFile(plainPath, path);
    std::filesystem::remove(plainPath);
    if (!ok)
        throw EFileError("cannot encrypt " + path);
}

inline std::string DecryptContainer(const std::string &path) {
    const std::string plainPath = path + ".check";
    DecryptToFile(path, plainPath);
    std::string text = ReadFileBytes(plainPath);
    std::filesystem::remove(plainPath);
    return text;
}

inline std::set<std::string> FileNames(const TTempDir &dir) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

// A tag block as the settings file writes it.
inline std::string Tag(const std::string &name, const std::string &value) {
    return "<%%" + name + "%%>" + value + "<%%/" + name + "%%>\r\n";
}

} // namespace brandingtest
