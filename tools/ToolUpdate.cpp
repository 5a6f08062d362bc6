// vellmark-tool check-update: asks an update server what Check Updates would be told.
#include "net/HttpClient.h"
#include "platform/AppDir.h"
#include "platform/BuildConfig.h"
#include "platform/Clock.h"
#include "tools/ToolCommand.h"
#include "tools/ToolInterrupt.h"
#include "update/UpdateCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The check downloads into a directory of its own, which goes with everything in it.
class TScratchDir final {
public:
    TScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellmark-update-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::filesystem::filesystem_error("Cannot create a temporary directory", pattern,
                                                    std::error_code(errno, std::generic_category()));
        FPath = pattern;
    }
    ~TScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TScratchDir(const TScratchDir &) = delete;
    TScratchDir &operator=(const TScratchDir &) = delete;
    std::string Dir() const { return FPath.string() + "/"; }

private:
    std::filesystem::path FPath;
};

int RunCheckUpdate(const std::vector<std::string> &arguments) {
    if (arguments.size() > 1) {
        std::fprintf(stderr, "usage: vellmark-tool check-update [BASEURL]\n");
        return 2;
    }
    std::string baseUrl = arguments.empty() ? BuildConfig::UpdateBaseURL : arguments[0];
    if (baseUrl.empty() || baseUrl.back() != '/')
        baseUrl += '/';
    const TScratchDir dir;
    THttpClient client(SystemClock());
    client.SetReadTimeout(GeneralClientReadTimeoutMs); // as IdHTTP1, which carries the check
    EndCallsOnInterrupt(client);
    const TUpdateCheckResult result = CheckForUpdate(client, baseUrl, TAppDirectory(dir.Dir(), true), {});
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
        // An offered version passed the number check, so it holds nothing a terminal would obey.
        std::printf("update: %s\n", result.Version.c_str());
        return 0;
    }
    return 1;
}

const TToolCommandRegistration checkUpdateCommand(
    {"check-update", "[BASEURL]",
     "fetch BASEURL/mainappupdate.inf (default: the build's update folder) and say whether "
     "Check Updates would offer an update",
     &RunCheckUpdate});

} // namespace
