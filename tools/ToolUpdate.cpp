// vellmark-tool check-update: asks an update server what Check Updates would be told, and whether
// the updater would install what it offers.
#include "net/HttpClient.h"
#include "platform/AppDir.h"
#include "platform/BuildConfig.h"
#include "platform/Clock.h"
#include "tools/ToolCommand.h"
#include "tools/ToolInterrupt.h"
#include "update/UpdateCheck.h"
#include "update/UpdateInfo.h"
#include "updater/PackageArchive.h"
#include "updater/PackageDownload.h"
#include "updater/UpdateError.h"
#include "updater/UpdateOffer.h"
#include "utils/AppInfo.h"
#include "utils/FileDescriptor.h"
#include "utils/TextLines.h"
#include "utils/TextUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// The check downloads into a directory of its own, which goes with everything in it.
class TScratchDir final {
public:
    // mkdtemp rewrites the XXXXXX in place, hence the mutable string. On failure it throws with
    // errno, and no directory exists to remove.
    TScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellmark-update-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::filesystem::filesystem_error("Cannot create a temporary directory", pattern,
                                                    std::error_code(errno, std::generic_category()));
        FPath = pattern;
    }
    // The error_code overload keeps the destructor from throwing; a directory that cannot be
    // removed is left behind.
    ~TScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TScratchDir(const TScratchDir &) = delete;
    TScratchDir &operator=(const TScratchDir &) = delete;
    // The trailing slash lets callers append a file name directly, as in dir + UpdateInfoFileName.
    std::string Dir() const { return FPath.string() + "/"; }

private:
    std::filesystem::path FPath;
};

// Everything the updater checks before it installs: the signature, the version, the package's
// length, SHA-256 and entries. Throws EUpdateRefused with the updater's own words.
std::string VerifyOffered(THttpClient &client, const std::string &baseUrl, const std::string &dir,
                          const std::string &publicKey) {
    // Reads the update info file from the scratch directory and checks its signature against
    // publicKey.
    const TUpdateOffer offer = VerifyUpdateOffer(ReadUpdateInfoFile(dir + UpdateInfoFileName), publicKey);
    RefuseUnlessNewer(offer, AppVersion, AppVersion);
    const std::string path = dir + offer.Package;
    // O_EXCL makes creation fail if anything already stands at that name in the scratch directory.
    const TFileDescriptor fd(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        throw EUpdateRefused("cannot create " + path);
    // The progress callback turns false once a signal is recorded, ending the download. An empty
    // string then comes back, and the caller checks the signal.
    if (!DownloadPackage(client, baseUrl, offer, fd.Get(),
                         [](std::uint64_t) { return InterruptSignal() == 0; }))
        return {};
    // The download leaves the offset at the end, and CheckPackageFile reads from the start.
    lseek(fd.Get(), 0, SEEK_SET);
    const std::size_t files = CheckPackageFile(fd.Get());
    // For example "vellmark-2.1.tar.gz, 1234 bytes, 2 files".
    return offer.Package + ", " + std::to_string(offer.Size) + " bytes, " + std::to_string(files) + " files";
}

int RunCheckUpdate(const std::vector<std::string> &arguments) {
    std::vector<std::string> rest;
    std::string publicKey = UpdatePublicKey;
    // --public-key takes the next argument only when there is one. A trailing "--public-key" lands
    // in rest and fails the usage check for starting with "--". A later --public-key overrides an
    // earlier one.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--public-key" && i + 1 < arguments.size())
            publicKey = TrimControl(ReadFileBytes(arguments[++i], 4096));
        else
            rest.push_back(arguments[i]);
    }
    if (rest.size() > 1 || (!rest.empty() && rest[0].starts_with("--"))) {
        std::fprintf(stderr, "usage: vellmark-tool check-update [--public-key FILE] [BASEURL]\n");
        return 2;
    }
    std::string baseUrl = rest.empty() ? BuildConfig::UpdateBaseURL : rest[0];
    if (baseUrl.empty() || baseUrl.back() != '/')
        baseUrl += '/';
    const TScratchDir dir;
    THttpClient client(SystemClock());
    LimitLikeGeneralClient(client); // as IdHTTP1, which carries the check
    EndCallsOnInterrupt(client);
    const TUpdateCheckResult result = CheckForUpdate(client, baseUrl, TAppDirectory(dir.Dir(), true), {});
    // Checked before the result, so an interrupted check is not reported as an unreachable server.
    if (InterruptSignal() != 0)
        return 1; // the scratch directory goes; main reports the signal
    switch (result.Kind) {
    case TUpdateCheckResult::EKind::Failed:
        std::fprintf(stderr, "%s\n", UpdateServerUnreachableText);
        return 1;
    case TUpdateCheckResult::EKind::NoUpdate:
        std::printf("no update\n");
        return 0;
    case TUpdateCheckResult::EKind::Offer:
        break;
    }
    // An offered version passed the number check, so it holds nothing a terminal would obey.
    std::printf("update: %s\n", result.Version.c_str());
    // Puts the version line out before the download, which may take long.
    std::fflush(stdout);
    try {
        const std::string verified = VerifyOffered(client, baseUrl, dir.Dir(), publicKey);
        // An interrupted download returns empty, so this check keeps it from being printed as
        // verified.
        if (InterruptSignal() != 0)
            return 1;
        std::printf("verified: %s\n", verified.c_str());
        return 0;
    } catch (const EUpdateRefused &refusal) {
        std::fprintf(stderr, "not verified: %s\n", refusal.what());
        return 1;
    }
}

const TToolCommandRegistration checkUpdateCommand(
    {"check-update", "[--public-key FILE] [BASEURL]",
     "fetch BASEURL/mainappupdate.inf (default: the build's update folder) and say whether Check Updates "
     "would offer an update and whether the updater would install it: signature (against the built-in key, "
     "or FILE's), version, the package's size, SHA-256 and entries; exit 1 when it would not",
     &RunCheckUpdate});

} // namespace
