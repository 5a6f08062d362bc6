// make-copy: lays out a branded copy of the program from a brand folder, the files beside the
// executable as the program reads them.
#include "branding/BrandingSettings.h"
#include "branding/SettingsFile.h"
#include "branding/SkinFile.h"
#include "platform/AppDir.h"
#include "tools/BrandPackage.h"
#include "tools/IconPng.h"
#include "tools/ToolBrandChecks.h"
#include "tools/ToolCommand.h"
#include "tools/ToolProcess.h"
#include "utils/Gzip.h"
#include "utils/TextLines.h"
#include "utils/UUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *Command = "make-copy";
constexpr std::size_t MaxBanners = 64;

int Fail(const std::string &message) {
    std::fprintf(stderr, "vellmark-tool %s: %s\n", Command, message.c_str());
    return 1;
}

void Warn(const std::string &message) {
    std::fprintf(stderr, "vellmark-tool %s: warning: %s\n", Command, message.c_str());
}

enum class EBrandFile { Missing, Plain, Refused };

// Only plain files directly inside the brand folder are used: a symbolic link could lead out of it.
EBrandFile BrandFile(const fs::path &path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || status.type() == fs::file_type::not_found)
        return EBrandFile::Missing;
    return status.type() == fs::file_type::regular ? EBrandFile::Plain : EBrandFile::Refused;
}

// "banner" + n + ".dat", n in decimal without leading zeros, as the program names banner files.
bool IsBannerName(const std::string &name) {
    constexpr std::string_view Prefix = "banner";
    constexpr std::string_view Suffix = ".dat";
    if (name.size() <= Prefix.size() + Suffix.size() || !name.starts_with(Prefix) || !name.ends_with(Suffix))
        return false;
    const std::string digits = name.substr(Prefix.size(), name.size() - Prefix.size() - Suffix.size());
    if (digits.size() > 3 || digits.front() == '0')
        return false;
    return digits.find_first_not_of("0123456789") == std::string::npos;
}

struct TCopyPlan {
    fs::path settings;
    std::string skin; // mainskin.dat's bytes
    fs::path icon;
    std::vector<fs::path> banners;
    std::optional<fs::path> updater;
    fs::path program;
};

// Checks everything before the first byte is written, so a brand with a missing piece leaves no
// half copy. Empty (after saying why) when something is missing or refused.
std::optional<TCopyPlan> PlanCopy(const fs::path &brand, const fs::path &program) {
    TCopyPlan plan;
    auto required = [&](const char *name, fs::path &target) {
        switch (BrandFile(brand / name)) {
        case EBrandFile::Plain:
            target = brand / name;
            return true;
        case EBrandFile::Missing:
            Fail((brand / name).string() + " is missing");
            return false;
        case EBrandFile::Refused:
            Fail((brand / name).string() + " is not a plain file (links are not followed)");
            return false;
        }
        return false;
    };
    if (!required("settings.txt", plan.settings) || !required("main.ico", plan.icon))
        return std::nullopt;

    // The skin in its readable form is preferred; a brand may also ship it packed already.
    fs::path skin;
    if (BrandFile(brand / "skin.qss") == EBrandFile::Plain) {
        const std::string text = ReadFileBytes((brand / "skin.qss").string(), MaxSkinBytes);
        const std::optional<std::string> packed = GzipCompress(text);
        if (!packed || UnpackSkin(*packed) != text) {
            Fail("skin.qss could not be packed into mainskin.dat");
            return std::nullopt;
        }
        plan.skin = *packed;
    } else if (BrandFile(brand / SkinFileName) == EBrandFile::Plain) {
        plan.skin = ReadFileBytes((brand / SkinFileName).string(), MaxPackedSkinBytes);
        if (!UnpackSkin(plan.skin)) {
            Fail((brand / SkinFileName).string() + " is not a skin the program can unpack");
            return std::nullopt;
        }
    } else {
        Fail((brand / "skin.qss").string() + " is missing (or not a plain file)");
        return std::nullopt;
    }

    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(brand, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsBannerName(name))
            continue;
        if (BrandFile(entry.path()) != EBrandFile::Plain) {
            Fail(entry.path().string() + " is not a plain file (links are not followed)");
            return std::nullopt;
        }
        if (plan.banners.size() == MaxBanners) {
            Fail("more than " + std::to_string(MaxBanners) + " banner files in " + brand.string());
            return std::nullopt;
        }
        plan.banners.push_back(entry.path());
    }
    if (error) {
        Fail(brand.string() + ": " + error.message());
        return std::nullopt;
    }

    switch (BrandFile(brand / "Updater.exe")) {
    case EBrandFile::Plain:
        plan.updater = brand / "Updater.exe";
        break;
    case EBrandFile::Refused:
        Fail((brand / "Updater.exe").string() + " is not a plain file (links are not followed)");
        return std::nullopt;
    case EBrandFile::Missing:
        break;
    }

    if (!fs::is_regular_file(program, error)) {
        Fail("no program at " + program.string() + "; build it first or name it with --program PATH");
        return std::nullopt;
    }
    plan.program = program;
    // A brand brings no updater of its own: the one built beside the program goes with it.
    if (!plan.updater && BrandFile(program.parent_path() / "Updater.exe") == EBrandFile::Plain)
        plan.updater = program.parent_path() / "Updater.exe";
    return plan;
}

// Whether the files written are listed on standard output: not when they only go into a package.
bool ListWrittenFiles = true;

void Listed(const fs::path &path) {
    if (ListWrittenFiles)
        std::printf("%s\n", path.string().c_str());
}

bool CopyInto(const fs::path &from, const fs::path &outDir, const std::string &name, bool executable) {
    const fs::path to = outDir / name;
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (!error && executable)
        fs::permissions(to,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        error);
    if (error) {
        Fail("cannot write " + to.string() + ": " + error.message());
        return false;
    }
    Listed(to);
    return true;
}

// A copy made again into the same folder must not keep what the brand has dropped since: an old
// banner would show again, an old Updater.exe would be started by the next update.
// False (after saying why) when the folder cannot be read or a file cannot be removed.
bool RemoveStaleFiles(const fs::path &outDir, const TCopyPlan &plan) {
    std::error_code error;
    std::vector<fs::path> stale;
    for (const fs::directory_entry &entry : fs::directory_iterator(outDir, error)) {
        const std::string name = entry.path().filename().string();
        const bool bannerKept =
            std::any_of(plan.banners.begin(), plan.banners.end(),
                        [&](const fs::path &banner) { return banner.filename() == name; });
        if ((IsBannerName(name) && !bannerKept) || (name == "Updater.exe" && !plan.updater))
            stale.push_back(entry.path());
    }
    if (error) {
        Fail("cannot read " + outDir.string() + ": " + error.message());
        return false;
    }
    for (const fs::path &path : stale) {
        if (!fs::remove(path, error)) {
            Fail("cannot remove " + path.string() + ": " + error.message());
            return false;
        }
        std::printf("removed %s\n", path.string().c_str());
    }
    return true;
}

// Lays the copy out in outDir, replacing an earlier one. False (after saying why) on a failure.
bool WriteCopy(const TCopyPlan &plan, const fs::path &outDir) {
    std::error_code error;
    fs::create_directories(outDir, error);
    if (error) {
        Fail("cannot create " + outDir.string() + ": " + error.message());
        return false;
    }
    if (!RemoveStaleFiles(outDir, plan))
        return false;
    if (!CopyInto(plan.program, outDir, plan.program.filename().string(), true))
        return false;
    const fs::path container = outDir / "dbsettings.dat";
    if (!EncryptToFile(plan.settings.string(), container.string())) {
        Fail("cannot encrypt " + plan.settings.string() + " into " + container.string());
        return false;
    }
    Listed(container);
    WriteFileBytes((outDir / SkinFileName).string(), plan.skin);
    Listed(outDir / SkinFileName);
    if (!CopyInto(plan.icon, outDir, "main.ico", false))
        return false;
    for (const fs::path &banner : plan.banners)
        if (!CopyInto(banner, outDir, banner.filename().string(), false))
            return false;
    return !plan.updater || CopyInto(*plan.updater, outDir, "Updater.exe", true);
}

// A folder removed with everything in it when the command ends.
class TScratchFolder final {
public:
    explicit TScratchFolder(fs::path path) : FPath(std::move(path)) {}
    ~TScratchFolder() {
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    TScratchFolder(const TScratchFolder &) = delete;
    TScratchFolder &operator=(const TScratchFolder &) = delete;
    const fs::path &Path() const { return FPath; }

private:
    fs::path FPath;
};

int RunMakeCopy(const std::vector<std::string> &arguments) {
    std::vector<std::string> folders;
    std::optional<fs::path> program;
    bool deb = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--program" && i + 1 < arguments.size())
            program = arguments[++i];
        else if (arguments[i] == "--deb")
            deb = true;
        else
            folders.push_back(arguments[i]);
    }
    if (folders.size() != 2 || folders[0].starts_with("--") || folders[1].starts_with("--")) {
        std::fprintf(stderr, "usage: vellmark-tool make-copy [--deb] BRANDDIR OUTDIR [--program PATH]\n");
        return 2;
    }
    const fs::path brand = folders[0];
    const fs::path outDir = folders[1];
    std::error_code error;
    if (!fs::is_directory(brand, error))
        return Fail(brand.string() + " is not a folder");
    // The program beside this tool in an install, else the one of its build: <build>/tools/vellmark-tool
    // and <build>/app/vellmark.
    if (!program) {
        const fs::path toolDir = ApplicationDirectory();
        program = fs::is_regular_file(toolDir / "vellmark", error)
                      ? toolDir / "vellmark"
                      : (toolDir / ".." / "app" / "vellmark").lexically_normal();
    }

    const std::optional<TCopyPlan> plan = PlanCopy(brand, *program);
    if (!plan)
        return 1;
    if (fs::exists(outDir, error) && fs::equivalent(outDir, brand, error))
        return Fail("the copy cannot be made inside the brand folder itself");

    const TPlainSettings settings = ReadPlainSettings(plan->settings.string());
    for (const std::string &warning : BrandChecks(settings.Joined, brand.string() + "/", settings.Nul))
        Warn(warning);
    std::vector<TSkinDrop> dropped;
    if (const std::optional<std::string> sheet = UnpackSkin(plan->skin))
        SkinWithAllowedDeclarations(*sheet, &dropped);
    for (const TSkinDrop &drop : dropped)
        Warn("the skin's line " + std::to_string(drop.Line) + ": " + drop.What +
             " is left out: a skin sets colours, fonts, borders, margins, paddings and sizes only");

    if (!deb)
        return WriteCopy(*plan, outDir) ? 0 : 1;

    const std::optional<TBrandPackage> package =
        PlanBrandPackage(brand, ReadBrandingSettings(settings.Joined).Values.ApplicationName);
    if (!package)
        return 1;
    if (!IconConversionAvailable())
        return Fail("this vellmark-tool was built without Qt and cannot make the package's icons");
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps"})
        if (!ProgramAvailable(tool))
            return Fail(std::string(tool) + " is missing: install the Debian package dpkg-dev");
    // The package's tree is laid out in a private folder that goes whatever happens.
    std::string pattern = (fs::temp_directory_path() / "vellmark-package-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return Fail("cannot create a folder for the package's files");
    const TScratchFolder scratch(pattern);
    ListWrittenFiles = false;
    const fs::path stage = scratch.Path() / "root";
    fs::create_directories(stage / "opt", error);
    fs::permissions(stage, fs::perms(0755), error);
    if (error || !WriteCopy(*plan, stage / "opt" / package->Name))
        return 1;
    return BuildBrandPackage(*package, stage, plan->icon, outDir) ? 0 : 1;
}

const TToolCommandRegistration makeCopyCommand(
    {Command, "[--deb] BRANDDIR OUTDIR [--program PATH]",
     "lay out a branded copy in OUTDIR: the program (default: the one installed beside this tool, else "
     "app/vellmark of its build), settings.txt "
     "encrypted to dbsettings.dat, skin.qss packed to mainskin.dat, main.ico, banner<n>.dat, and Updater.exe "
     "(the brand's, else the one built beside the program); banners the brand no longer has are removed "
     "from OUTDIR; the settings file's warnings go to stderr. With --deb, OUTDIR receives a Debian package "
     "of the copy instead, named by the brand's package.ini",
     RunMakeCopy});

} // namespace
