#include "update/UpdateCheck.h"

#include "net/HttpClient.h"
#include "platform/AppDir.h"
#include "platform/MessageBox.h"
#include "platform/ProgramStarter.h"
#include "update/DownloadToFile.h"
#include "update/UpdateInfo.h"
#include "utils/AppInfo.h"
#include "utils/FileError.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

bool FileExists(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Ends a download whose window has closed; it fails as any broken download does.
class EUpdateCheckEnded final : public std::runtime_error {
public:
    EUpdateCheckEnded() : std::runtime_error("The window was closed") {}
};

// Marks a check under way for its whole run, however it ends.
class TRunningScope final {
public:
    explicit TRunningScope(bool &running) : FRunning(running) { FRunning = true; }
    ~TRunningScope() { FRunning = false; }
    TRunningScope(const TRunningScope &) = delete;
    TRunningScope &operator=(const TRunningScope &) = delete;

private:
    bool &FRunning;
};

} // namespace

std::string UpdateOfferText(const std::string &version) {
    return UpdateOfferTextStart + version + UpdateOfferTextEnd;
}

std::string UpdateByPackageManagerText(const std::string &version) {
    return UpdateOfferTextStart + version + UpdateByPackageManagerTextEnd;
}

std::string UpdateBesideCopyImpossibleText(const std::string &version) {
    return UpdateOfferTextStart + version + UpdateBesideCopyImpossibleTextEnd;
}

TUpdateCheckResult CheckForUpdate(THttpClient &client, const std::string &baseUrl, const TAppDirectory &dir,
                                  const TMessagePump &pump) {
    const std::string localPath = dir.WritableFile(UpdateInfoFileName);
    TReadBack saved{MaxUpdateInfoBytes, {}};
    if (!DownloadToFile(client, baseUrl + UpdateInfoFileName, localPath, pump, MaxDownloadBytes, &saved) ||
        !FileExists(localPath))
        return {TUpdateCheckResult::EKind::Failed, {}};
    // A file over the bound holds no usable version, as when it is read from disk.
    TUpdateInfo info = saved.Bytes ? ParseUpdateInfo(*saved.Bytes) : TUpdateInfo{};
    if (!IsNewerVersion(info.Version, AppVersion))
        return {TUpdateCheckResult::EKind::NoUpdate, {}};
    return {TUpdateCheckResult::EKind::Offer, std::move(info.Version)};
}

TUpdateOutcome TUpdateCheck::CheckUpdates(bool silent) {
    // The poll's check can fire inside a news request or inside this check's own boxes.
    if (FRunning || FContext.Client.Busy())
        return TUpdateOutcome::Busy;
    const TRunningScope running(FRunning);
    return Run(silent);
}

TUpdateOutcome TUpdateCheck::Run(bool silent) {
    // Closing the window ends the download (it disconnects the client): that is the user's doing,
    // not an unreachable server, and a closed program asks nothing more. Closed while the events
    // ran before the request, the request is not sent at all.
    const auto closed = [this] { return FContext.WindowClosed && FContext.WindowClosed(); };
    const TMessagePump pump = [this, &closed] {
        if (FContext.Pump)
            FContext.Pump();
        if (closed())
            throw EUpdateCheckEnded();
    };
    TUpdateCheckResult result;
    try {
        result = CheckForUpdate(FContext.Client, FContext.BaseUrl, FContext.Directory, pump);
    } catch (const EFileError &) {
        // The poll's check runs at every start: a per-user folder that cannot be used (a link in
        // its place, a home that cannot be written) must not bring an error box each time. The
        // button's check lets it reach the user.
        if (!silent)
            throw;
        return TUpdateOutcome::Unreachable;
    }
    if (closed())
        return TUpdateOutcome::WindowClosed;
    IMessageBox &box = FContext.MessageBox;
    switch (result.Kind) {
    case TUpdateCheckResult::EKind::Failed:
        if (!silent)
            box.Show(TMsgKind::Warning, UpdateServerUnreachableText, TMsgButtons::Ok);
        return TUpdateOutcome::Unreachable;
    case TUpdateCheckResult::EKind::NoUpdate:
        if (!silent)
            box.Show(TMsgKind::Information, NoUpdateText, TMsgButtons::Ok);
        return TUpdateOutcome::NoUpdate;
    case TUpdateCheckResult::EKind::Offer:
        break;
    }
    // The updater could not change the copy: no prompt to close the program for nothing, and the
    // poll's silent check stays silent rather than offering at every start.
    if (!FContext.Directory.UpdaterCanReplace()) {
        if (!silent)
            box.Show(TMsgKind::Information,
                     FContext.Directory.Redirected() ? UpdateByPackageManagerText(result.Version)
                                                     : UpdateBesideCopyImpossibleText(result.Version),
                     TMsgButtons::Ok);
        return TUpdateOutcome::ForAllUsers;
    }

    if (!box.Show(TMsgKind::Information, UpdateOfferText(result.Version), TMsgButtons::OkCancel))
        return TUpdateOutcome::Declined;
    const std::string updater = FContext.Directory.ProgramFile(UpdaterFileName);
    if (!FileExists(updater)) {
        box.Show(TMsgKind::Warning, UpdaterMissingText, TMsgButtons::Ok);
        return TUpdateOutcome::UpdaterMissing;
    }
    if (!box.Show(TMsgKind::Information, UpdateCloseText, TMsgButtons::OkCancel))
        return TUpdateOutcome::Postponed;
    // Closing without a running updater would leave the user with neither program.
    if (!FContext.ProgramStarter.Start(updater, {FContext.BaseUrl, AppVersion, UpdaterModeArgument})) {
        box.Show(TMsgKind::Warning, UpdaterNotStartedText, TMsgButtons::Ok);
        return TUpdateOutcome::UpdaterNotStarted;
    }
    if (FContext.CloseMainWindow)
        FContext.CloseMainWindow();
    return TUpdateOutcome::UpdaterStarted;
}
