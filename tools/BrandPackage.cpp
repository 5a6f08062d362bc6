/*
 * Turns a brand's folder and application name into a Debian package that installs the branded
 * program beside, not over, the stock one. PlanBrandPackage reads the [Package] section of the
 * brand's package.ini, checks its revision, name and maintainer, and refuses a name already taken
 * on this system. BuildBrandPackage then fills a staging tree laid out as the installed system:
 * the program folder under /opt, documentation, manual page, desktop entry, icons and a command
 * link. It strips the ELF binaries, writes DEBIAN/control and md5sums, sets modes and runs
 * dpkg-deb. The plan must come first because the build takes its name, version, launcher name and
 * maintainer; every failure is told on stderr through Say and ends the step with false or nullopt.
 */
#include "tools/BrandPackage.h"

#include "tools/IconPng.h"
#include "tools/PackageTemplates.h"
#include "tools/ToolProcess.h"
#include "updater/ProgramFolder.h"
#include "utils/AppInfo.h"
#include "utils/Cp1252.h"
#include "utils/Gzip.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <ini.h>
#include <openssl/evp.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *PublisherContact = "Vellmark Software <packages@vellmark.com>";
// The cap handed to ReadFileBytes when package.ini is read.
constexpr std::size_t MaxPackageIniBytes = 64u << 10;
// The same bound that IsBrandPackageName enforces and its error message states as "2 to 40".
constexpr std::size_t MaxNameLength = 40;
constexpr std::size_t MaxLauncherNameLength = 100;
// With no leading zero allowed, a revision runs from 1 to 999999.
constexpr std::size_t MaxRevisionDigits = 6;
// One hicolor folder is written per size, e.g. 48x48/apps/<AppId>.png.
const int IconSizes[] = {16, 32, 48, 64, 128, 256};

void Say(const std::string &message) {
    std::fprintf(stderr, "vellmark-tool make-copy: %s\n", message.c_str());
}

// The [Package] keys of package.ini, names in any ASCII case.
std::map<std::string, std::string> ReadPackageIni(const std::string &text) {
    std::map<std::string, std::string> keys;
    // The handler returns 1 so inih keeps parsing after each key. Upper-casing the name lets
    // "name" and "Name" both be found as NAME. emplace keeps the first value of a repeated key.
    ini_parse_string(
        text.c_str(),
        [](void *user, const char *section, const char *name, const char *value) {
            if (EqualsNoCase(section, "Package"))
                static_cast<std::map<std::string, std::string> *>(user)->emplace(AsciiUpper(name), value);
            return 1;
        },
        &keys);
    return keys;
}

// The first line of an application name, without control characters, in UTF-8: one line of a
// desktop file. A backslash is the file's escape character.
std::string LauncherNameFrom(const std::string &applicationName) {
    // Cut at the first CR or LF; with neither, npos keeps the whole string.
    std::string line = applicationName.substr(0, applicationName.find_first_of("\r\n"));
    std::string clean;
    for (const char c : line)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            clean += c;
    // The 100-byte cut is made on CP1252 bytes before conversion, so it never splits a UTF-8
    // sequence; a name of only blanks or control characters falls back to "Vellmark".
    clean = std::string(TrimBlanks(clean)).substr(0, MaxLauncherNameLength);
    return clean.empty() ? std::string("Vellmark") : Cp1252ToUtf8(clean);
}

std::string DesktopValue(const std::string &text) {
    return ReplaceAll(text, "\\", "\\\\");
}

// For a manual page: a backslash is roff's escape, a double quote would end the .TH argument.
std::string RoffText(const std::string &text) {
    // Example: a\"b becomes a\e''b, so the .TH argument stays one quoted string.
    return ReplaceAll(ReplaceAll(text, "\\", "\\e"), "\"", "''");
}

// Each @NAME@ in the template is replaced by its value, one name after another in the map's
// alphabetical order.
std::string Fill(std::string text, const std::map<std::string, std::string> &values) {
    for (const auto &[name, value] : values)
        text = ReplaceAll(text, "@" + name + "@", value);
    return text;
}

// Folders are made as needed. A failed write is told and gives false; otherwise the result is
// whether setting perms (0644 by default) succeeded.
bool WriteFile(const fs::path &path, const std::string &bytes, fs::perms perms = fs::perms(0644)) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    try {
        WriteFileBytes(path.string(), bytes);
    } catch (const std::exception &failure) {
        Say(failure.what());
        return false;
    }
    fs::permissions(path, perms, error);
    return !error;
}

bool IsElf(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    // The literal is split because "\x7fELF" would read E and F as further hex digits of the
    // escape.
    return in.read(magic, 4) && std::string(magic, 4) == "\x7f"
                                                         "ELF";
}

std::string Md5Hex(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
    std::array<char, 65536> buffer{};
    // The last, short read fails the stream yet still leaves gcount above zero, so the condition
    // hashes that tail too.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0)
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    std::string text;
    for (unsigned i = 0; i < length; ++i)
        AppendHexByte(text, digest[i]);
    return text;
}

// Text as the lines of a control file's extended description: each begins with a blank and holds
// at most 79 characters.
std::string DescriptionLines(const std::string &text) {
    std::string lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // Words are split on single spaces; a line is closed when the next word would take it past
        // 78 characters, so with its leading blank it stays within 79. A word longer than 78
        // stands alone on its own line.
        if (!line.empty() && line.size() + 1 + word.size() > 78) {
            lines += " " + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty())
        lines += " " + line + "\n";
    return lines;
}

std::string ChangelogDate() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    // The date form Debian changelogs use, always in UTC, so the builder's time zone does not
    // matter.
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return text;
}

// The shared libraries the program needs, as dpkg-shlibdeps finds them for the ELF files given.
std::optional<std::string> LibraryDepends(const std::vector<fs::path> &binaries, const fs::path &work) {
    // Without binaries dpkg-shlibdeps is not run and the Depends field gets only the fixed tools.
    if (binaries.empty())
        return std::string();
    // dpkg-shlibdeps reads a source package's control file from the folder it runs in.
    if (!WriteFile(work / "debian" / "control", "Source: brand\n\nPackage: brand\nArchitecture: any\n"))
        return std::nullopt;
    // -O prints the substitution variables on stdout instead of writing a substvars file; each -e
    // names one executable to scan.
    std::vector<std::string> arguments{"-O"};
    for (const fs::path &binary : binaries)
        arguments.push_back("-e" + binary.string());
    const TProcessResult run = RunProcess("dpkg-shlibdeps", arguments, work.string());
    std::error_code error;
    // The stub debian folder is removed whether the run succeeded or not.
    fs::remove_all(work / "debian", error);
    const std::string prefix = "shlibs:Depends=";
    if (run.status != 0 || run.out.rfind(prefix, 0) != 0) {
        Say("dpkg-shlibdeps could not find the libraries the program needs: " + run.err);
        return std::nullopt;
    }
    // Example: "shlibs:Depends=libc6 (>= 2.34), libfoo1\n" gives "libc6 (>= 2.34), libfoo1".
    return std::string(TrimBlanks(run.out.substr(prefix.size(), run.out.find('\n') - prefix.size())));
}

// Why name cannot be the brand's: another package installed or known to apt under it, or a command
// of that name that is not this brand's link; nothing when it is free (or this brand's own).
std::optional<std::string> NameTakenBy(const std::string &name) {
    const std::string command = "/usr/bin/" + name;
    const std::string ownProgram = "/opt/" + name + "/vellmark";
    const TProcessResult installed = RunProcess("dpkg-query", {"-W", "-f=${Status}", name});
    // dpkg -S prints "package: path", so a program folder owned by a package of this same name
    // marks an earlier build of this brand.
    if (installed.status == 0 && installed.out.find("installed") != std::string::npos) {
        // An earlier package of this brand is an upgrade's starting point, not a clash.
        const TProcessResult owner = RunProcess("dpkg", {"-S", ownProgram});
        if (owner.status != 0 || owner.out.rfind(name + ":", 0) != 0)
            return "the installed package " + name;
    }
    const TProcessResult known = RunProcess("apt-cache", {"policy", name});
    // A line with " Packages" in apt-cache policy output is a source from an archive index; any
    // such line means apt knows the name.
    for (const std::string &line : SplitLines(known.out)) {
        // The version table's sources that are an archive's Packages index; what is installed
        // shows as dpkg's status instead and was judged above.
        if (line.find(" Packages") != std::string::npos)
            return "a package of that name in the system's archives";
    }
    std::error_code error;
    // symlink_status makes a dangling link count as taken too; only a link pointing exactly at
    // /opt/<name>/vellmark passes.
    if (fs::exists(fs::symlink_status(command, error)) &&
        !(fs::is_symlink(command, error) && fs::read_symlink(command, error) == ownProgram))
        return "the command " + command;
    return std::nullopt;
}

// The package's files get the modes a package should have, whatever the umask they were made under:
// folders and programs 0755, everything else 0644.
void SetPackageModes(const fs::path &stage) {
    std::error_code error;
    // Errors are ignored throughout; a file whose mode cannot be set keeps the one it had.
    fs::permissions(stage, fs::perms(0755), error);
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(stage, error)) {
        // Symlinks are skipped because setting permissions on them would change their targets.
        if (entry.is_symlink(error))
            continue;
        if (entry.is_directory(error)) {
            fs::permissions(entry.path(), fs::perms(0755), error);
        } else {
            // The owner's execute bit alone decides: a program built or copied as executable stays
            // 0755.
            const bool program =
                (entry.status(error).permissions() & fs::perms::owner_exec) != fs::perms::none;
            fs::permissions(entry.path(), fs::perms(program ? 0755 : 0644), error);
        }
    }
}

} // namespace

// Lower-cases ASCII letters and keeps them and digits; every run of other characters becomes one
// '-'. Trailing dashes and anything past 40 characters are dropped, then leading characters until
// a letter. Example: "My Forum Finder 2!" gives "my-forum-finder-2", and "3D Search" gives
// "d-search". The result may be empty or too short, which IsBrandPackageName then refuses.
std::string PackageNameFrom(const std::string &applicationName) {
    std::string name;
    for (const char c : applicationName) {
        const char lower = AsciiLowerChar(c);
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9'))
            name += lower;
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && (name.back() == '-' || name.size() > MaxNameLength))
        name.pop_back();
    while (!name.empty() && !(name.front() >= 'a' && name.front() <= 'z'))
        name.erase(0, 1);
    return name;
}

bool IsBrandPackageName(const std::string &name) {
    // "vellmark" is refused so a brand never claims the stock program's package name.
    if (name.size() < 2 || name.size() > MaxNameLength || name == "vellmark")
        return false;
    if (!(name.front() >= 'a' && name.front() <= 'z') || name.back() == '-')
        return false;
    return name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
}

std::optional<TBrandPackage> PlanBrandPackage(const fs::path &brand, const std::string &applicationName) {
    std::map<std::string, std::string> keys;
    const fs::path ini = brand / BrandPackageFileName;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(ini, error);
    // symlink_status keeps a linked package.ini from being followed; a missing file is allowed and
    // every key takes its default.
    if (status.type() == fs::file_type::regular) {
        keys = ReadPackageIni(ReadFileBytes(ini.string(), MaxPackageIniBytes));
    } else if (status.type() != fs::file_type::not_found) {
        Say(ini.string() + " is not a plain file (links are not followed)");
        return std::nullopt;
    }

    TBrandPackage package;
    // A brand's own revision follows the program's version ("2.0+3"), so a changed brand installs
    // as an upgrade of the same program version, and the next program version still sorts above.
    package.Version = AppVersion;
    if (const auto given = keys.find("REVISION"); given != keys.end()) {
        const std::string &revision = given->second;
        // Example: Revision=3 appends "+3"; "03", "0", "" and "3a" are refused.
        if (revision.empty() || revision.size() > MaxRevisionDigits || revision.front() == '0' ||
            revision.find_first_not_of("0123456789") != std::string::npos) {
            Say(ini.string() + ": Revision \"" + revision +
                "\" is no revision: a whole number from 1, raised for each "
                "new package of the same program version");
            return std::nullopt;
        }
        package.Version += "+" + revision;
    }
    package.LauncherName = LauncherNameFrom(applicationName);
    // A given Name must already be valid; only an absent one is derived from the application name.
    if (const auto name = keys.find("NAME"); name != keys.end()) {
        package.Name = name->second;
        if (!IsBrandPackageName(package.Name)) {
            Say(ini.string() + ": Name \"" + package.Name +
                "\" is no package name: 2 to 40 of a-z, 0-9 and '-', starting with a letter, and not "
                "\"vellmark\"");
            return std::nullopt;
        }
    } else {
        package.Name = PackageNameFrom(applicationName);
        if (!IsBrandPackageName(package.Name)) {
            Say("no package name can be made from the ApplicationName; give one as Name in the [Package] "
                "section of " +
                ini.string());
            return std::nullopt;
        }
    }
    if (const auto maintainer = keys.find("MAINTAINER"); maintainer != keys.end()) {
        package.Maintainer = maintainer->second;
        const std::size_t open = package.Maintainer.find('<');
        // The form "Name <address>" is checked loosely: '<' neither first nor missing, '>' last,
        // an '@' after '<', and one line only.
        if (open == 0 || open == std::string::npos || package.Maintainer.back() != '>' ||
            package.Maintainer.find('@', open) == std::string::npos ||
            package.Maintainer.find_first_of("\r\n") != std::string::npos) {
            Say(ini.string() + ": Maintainer is written \"Name <address>\"");
            return std::nullopt;
        }
    } else {
        package.Maintainer = PublisherContact;
        Say("warning: " + ini.string() + " gives no Maintainer; the package names the publisher's contact, " +
            PublisherContact);
    }
    // The name check runs last, after the checks that need no external tools.
    if (const std::optional<std::string> owner = NameTakenBy(package.Name)) {
        Say("the package name \"" + package.Name + "\" is taken on this system (" + *owner +
            "); give another as Name in the [Package] section of " + ini.string());
        return std::nullopt;
    }
    package.AppId = "com.vellmark.brand." + ReplaceAll(package.Name, "-", "_");
    return package;
}

bool BuildBrandPackage(const TBrandPackage &package, const fs::path &stage, const fs::path &icon,
                       const fs::path &outDir) {
    // The stage must already hold the program in opt/<Name>; the directory iteration below throws
    // if it is missing.
    const fs::path programDir = stage / "opt" / package.Name;
    const std::string installDir = "/opt/" + package.Name;
    const std::string upperName = AsciiUpper(package.Name);
    const std::map<std::string, std::string> values = {
        {"VELLMARK_APP_ID", package.AppId},
        {"VELLMARK_COMMAND", package.Name},
        {"VELLMARK_COMMAND_UPPER", upperName},
        {"VELLMARK_LAUNCHER_NAME", DesktopValue(package.LauncherName)},
        {"VELLMARK_LAUNCHER_COMMENT",
         DesktopValue("Find web forums about a keyword with " + package.LauncherName)},
        {"VELLMARK_APP_VERSION", package.Version},
        {"VELLMARK_INSTALL_DIR", installDir},
    };
    // The manual page gets the roff-escaped launcher name, every other template the
    // desktop-escaped one.
    std::map<std::string, std::string> manValues = values;
    manValues["VELLMARK_LAUNCHER_NAME"] = RoffText(package.LauncherName);

    // Debian ships binaries stripped; a copy made from a development build may not be.
    std::vector<fs::path> binaries;
    // Only regular ELF files directly in the program folder are stripped and scanned for library
    // dependencies.
    for (const fs::directory_entry &entry : fs::directory_iterator(programDir))
        if (entry.is_regular_file() && IsElf(entry.path()))
            binaries.push_back(entry.path());
    // Without strip the build goes on with a warning; a failing strip instead stops it.
    if (!ProgramAvailable("strip")) {
        Say("warning: strip is not installed (Debian package binutils): the binaries are packed as they are");
    } else {
        for (const fs::path &binary : binaries) {
            const TProcessResult stripped =
                RunProcess("strip", {"--strip-unneeded", "--remove-section=.comment",
                                     "--remove-section=.note", binary.string()});
            if (stripped.status != 0) {
                Say("cannot strip " + binary.string() + ": " + stripped.err);
                return false;
            }
        }
    }

    // The package manager owns the folder: the updater leaves it alone, even when root runs it.
    if (!WriteFile(programDir / PackageMarkerFileName,
                   package.Name + "\nThe system's package manager installs and updates this folder; "
                                  "Updater.exe leaves it alone.\n"))
        return false;

    const fs::path share = stage / "usr" / "share";
    const fs::path doc = share / "doc" / package.Name;
    // One changelog entry in Debian's layout: the header, a bullet indented two blanks, and the
    // trailer line.
    const std::string changelog = package.Name + " (" + package.Version + ") stable; urgency=medium\n\n  * " +
                                  package.LauncherName + ", a copy of Vellmark " + std::string(AppVersion) +
                                  " branded by its reseller.\n\n -- " + package.Maintainer + "  " +
                                  ChangelogDate() + "\n";
    const std::optional<std::string> changelogGz = GzipCompress(changelog);
    const std::optional<std::string> manGz = GzipCompress(Fill(std::string(ManPageTemplate), manValues));
    // A failed compression or any failed write stops the build before any icon is made.
    if (!changelogGz || !manGz || !WriteFile(doc / "copyright", std::string(CopyrightText)) ||
        !WriteFile(doc / "changelog.gz", *changelogGz) ||
        !WriteFile(share / "man" / "man1" / (package.Name + ".1.gz"), *manGz) ||
        !WriteFile(share / "applications" / (package.AppId + ".desktop"),
                   Fill(std::string(DesktopEntryTemplate), values)))
        return false;
    for (const int size : IconSizes) {
        const std::string side = std::to_string(size);
        const fs::path png =
            share / "icons" / "hicolor" / (side + "x" + side) / "apps" / (package.AppId + ".png");
        std::error_code error;
        fs::create_directories(png.parent_path(), error);
        if (const std::optional<std::string> failure = WriteIconPng(icon.string(), size, png.string())) {
            Say(*failure);
            return false;
        }
        fs::permissions(png, fs::perms(0644), error);
    }
    std::error_code error;
    fs::create_directories(stage / "usr" / "bin", error);
    // The absolute target matches what NameTakenBy accepts as this brand's own command; a link
    // already present makes this fail.
    fs::create_symlink(installDir + "/vellmark", stage / "usr" / "bin" / package.Name, error);
    if (error) {
        Say("cannot make the command's link: " + error.message());
        return false;
    }

    // The control files: what the package needs, its checksums and its size.
    const TProcessResult architecture = RunProcess("dpkg", {"--print-architecture"});
    // dpkg-shlibdeps works in the stage's parent folder, so its stub debian folder never lands
    // inside the package.
    const std::optional<std::string> libraries = LibraryDepends(binaries, stage.parent_path());
    if (architecture.status != 0 || !libraries) {
        if (architecture.status != 0)
            Say("dpkg --print-architecture failed; is this a Debian system?");
        return false;
    }
    std::string md5sums;
    std::uintmax_t bytes = 0;
    std::vector<fs::path> files;
    // The DEBIAN folder does not exist yet at this point, so md5sums and the size cover only the
    // payload; the command link is left out.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(stage))
        if (entry.is_regular_file() && !entry.is_symlink())
            files.push_back(entry.path());
    // Sorting makes md5sums come out in the same order for the same tree.
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        md5sums += Md5Hex(file) + "  " + fs::relative(file, stage).string() + "\n";
        bytes += fs::file_size(file);
    }
    const std::string arch(TrimBlanks(architecture.out.substr(0, architecture.out.find('\n'))));
    std::string depends = *libraries;
    // Both tools are always required, after whatever libraries were found.
    depends += std::string(depends.empty() ? "" : ", ") + "xdg-utils, sensible-utils";
    const std::string control =
        "Package: " + package.Name + "\nVersion: " + package.Version + "\nArchitecture: " + arch +
        "\nMaintainer: " + package.Maintainer + "\nInstalled-Size: " + std::to_string((bytes + 1023) / 1024) +
        "\nDepends: " + depends +
        "\nSection: net\nPriority: optional\nDescription: find web forums about a keyword\n" +
        DescriptionLines(
            package.LauncherName +
            " finds web forums about a keyword: it asks the search engine page by page, keeps one "
            "row per site and saves the results as a CSV file. It is a copy of Vellmark branded "
            "by its reseller.");
    if (!WriteFile(stage / "DEBIAN" / "control", control) ||
        !WriteFile(stage / "DEBIAN" / "md5sums", md5sums))
        return false;

    // Modes are set after every file is written, so the control files get 0644 as well.
    SetPackageModes(stage);
    // The output file is named in Debian's name_version_architecture.deb form.
    const fs::path deb = outDir / (package.Name + "_" + package.Version + "_" + arch + ".deb");
    fs::create_directories(outDir, error);
    const TProcessResult built =
        RunProcess("dpkg-deb", {"--root-owner-group", "--build", stage.string(), deb.string()});
    if (built.status != 0) {
        Say("dpkg-deb could not build the package: " + built.err);
        return false;
    }
    // The built package's path is printed on stdout, apart from the messages on stderr.
    std::printf("%s\n", deb.string().c_str());
    return true;
}
