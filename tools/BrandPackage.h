#pragma once

#include <filesystem>
#include <optional>
#include <string>

// A reseller's branded copy as a Debian package: its program folder /opt/<name>/, a command
// /usr/bin/<name> linking to the program, a launcher named after the brand with the brand's icon,
// a manual page and the package's documents. Two brands' packages never share a file.

inline constexpr const char *BrandPackageFileName = "package.ini";

struct TBrandPackage {
    std::string Name;         // the package, its folder under /opt and its command
    std::string Maintainer;   // "Name <address>"
    std::string AppId;        // the launcher's desktop id and icon name
    std::string LauncherName; // UTF-8, one line
    std::string Version;      // the program's version, and the brand's revision when it gives one: "2.0+3"
};

// The package's name from an application name (Windows-1252): its ASCII letters and digits in lower
// case, every other run of characters one '-'. Empty when nothing is left.
std::string PackageNameFrom(const std::string &applicationName);
// Whether a name a brand gives will do: 2 to 40 of a-z, 0-9 and '-', starting with a letter, not
// ending with '-', and not the publisher's own "vellmark".
bool IsBrandPackageName(const std::string &name);

// The package plan from the brand folder's optional package.ini ([Package] Name=, Maintainer=,
// Revision=) and the settings' ApplicationName; prints why and answers nothing when it cannot be
// made, or when its name is another package's or command's on this system.
std::optional<TBrandPackage> PlanBrandPackage(const std::filesystem::path &brand,
                                              const std::string &applicationName);

// Makes outDir/<name>_<version>_<arch>.deb from the copy laid out in stage/opt/<name>/ and the brand's
// main.ico. Adds the rest of the package's files to stage. Prints the package's path; answers false
// (after saying why) when a step fails.
bool BuildBrandPackage(const TBrandPackage &package, const std::filesystem::path &stage,
                       const std::filesystem::path &icon, const std::filesystem::path &outDir);
