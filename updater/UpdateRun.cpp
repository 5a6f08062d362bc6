#include "updater/UpdateRun.h"

#include "net/HttpClient.h"
#include "platform/Clock.h"
#include "platform/ProgramStarter.h"
#include "update/UpdateInfo.h"
#include "updater/PackageDownload.h"
#include "updater/UpdateError.h"
#include "updater/UpdateOffer.h"
#include "utils/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class ECancelled final : public std::exception {};
class EStartedAgain final : public std::exception {};

class TUpdateRun final {
public:
    TUpdateRun(TUpdaterContext &context, const TUpdateRequest &request)
        : FContext(context), FRequest(request) {}

    EUpdateOutcome Run();

private:
    // Window events run at most every few tens of milliseconds inside tight loops; Cancel counts.
    void Pump(bool force = false) {
        const std::uint32_t now = FContext.Clock.TickCount();
        if (!force && now - FLastPump < 40)
            return;
        FLastPump = now;
        FContext.View.ProcessMessages();
        if (FCancellable && FContext.View.CancelRequested())
            throw ECancelled();
    }
    std::string FetchInformationOrCancel() {
        try {
            return FetchUpdateInformation(FContext.Client, FRequest.BaseUrl);
        } catch (const EUpdateRefused &) {
            if (FContext.View.CancelRequested())
                throw ECancelled();
            throw;
        }
    }
    TFileDescriptor DownloadPackage(const TUpdateOffer &offer);
    bool WaitForProgramToClose();
    void StartProgram(bool afterInstall);

    TUpdaterContext &FContext;
    const TUpdateRequest &FRequest;
    std::uint32_t FLastPump = 0;
    bool FCancellable = false;
};

TFileDescriptor TUpdateRun::DownloadPackage(const TUpdateOffer &offer) {
    const TProgramFolder &folder = FContext.Folder;
    const TFileDescriptor parent(open(folder.Parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Beside the folder, on the file system the install writes to; unnamed at once, so nothing of
    // it outlives this run (the next run removes the name a crash may have left).
    TFileDescriptor fd(openat(parent.Get(), folder.DownloadName().c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        Refuse("The update cannot be downloaded beside the program folder (" +
               std::string(std::strerror(errno)) + ").");
    unlinkat(parent.Get(), folder.DownloadName().c_str(), 0);

    const bool complete =
        ::DownloadPackage(FContext.Client, FRequest.BaseUrl, offer, fd.Get(), [&](std::uint64_t bytes) {
            FContext.View.ShowProgress(bytes, offer.Size);
            try {
                Pump();
            } catch (const ECancelled &) {
                return false;
            }
            return true;
        });
    if (!complete || FContext.View.CancelRequested())
        throw ECancelled();
    FContext.View.ShowStep(EUpdateStep::Verification);
    Pump(true);
    if (lseek(fd.Get(), 0, SEEK_SET) != 0)
        Refuse("The downloaded update cannot be read again.");
    return TFileDescriptor(fd.Release());
}

bool TUpdateRun::WaitForProgramToClose() {
    const std::uint32_t start = FContext.Clock.TickCount();
    while (!FContext.RunningFrom(FContext.Folder.Path).empty()) {
        if (FContext.Clock.TickCount() - start >= FContext.WaitLimit.count())
            return false;
        FContext.Clock.Sleep(50);
        Pump(true);
    }
    return true;
}

void TUpdateRun::StartProgram(bool afterInstall) {
    if (!FContext.Starter.Start(FContext.Folder.Program(), {}) && afterInstall)
        FContext.View.ShowWarning(
            "The new version is installed, but the program could not be started. Start it "
            "from " +
            FContext.Folder.Path + ".");
}

// Lends the client a pump for the run's length; the pump refers to the run.
class TClientPump final {
public:
    TClientPump(THttpClient &client, TMessagePump pump) : FClient(client) {
        FClient.SetMessagePump(std::move(pump));
    }
    ~TClientPump() { FClient.SetMessagePump({}); }
    TClientPump(const TClientPump &) = delete;
    TClientPump &operator=(const TClientPump &) = delete;

private:
    THttpClient &FClient;
};

EUpdateOutcome TUpdateRun::Run() {
    IUpdaterView &view = FContext.View;
    // As the program's IdHTTP1: a server that accepts and then sends nothing is given up.
    FContext.Client.SetReadTimeout(GeneralClientReadTimeoutMs);
    // While a request waits, Cancel ends it.
    const TClientPump clientPump(FContext.Client, [this] {
        FContext.View.ProcessMessages();
        if (FCancellable && FContext.View.CancelRequested())
            FContext.Client.Disconnect();
    });
    // One update of a copy at a time: a second one would remove the first one's staging folder.
    const TFileDescriptor lock(open(FContext.Folder.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.Get() < 0 || flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        view.ShowWarning(lock.Get() < 0 ? "The program folder " + FContext.Folder.Path + " cannot be opened."
                                        : "Another update of this copy is already running.");
        return EUpdateOutcome::StillRunning;
    }
    try {
        RefuseUnlessUpdatable(FContext.Folder);
        RemoveInterruptedRun(FContext.Folder);
        RefuseUnlessExchangeable(FContext.Folder);
        // Without a usable key no offer can be verified; nothing need be fetched to say so.
        RefuseUnlessUsableKey(FContext.PublicKey);
        FCancellable = true;
        view.SetCancelEnabled(true);
        view.ShowStep(EUpdateStep::Information);
        Pump(true);
        const TUpdateOffer offer =
            VerifyUpdateOffer(ParseUpdateInfo(FetchInformationOrCancel()), FContext.PublicKey);
        RefuseUnlessNewer(offer, FRequest.RunningVersion, FContext.BuiltInVersion);

        view.ShowStep(EUpdateStep::Download);
        view.ShowProgress(0, offer.Size);
        Pump(true);
        const TFileDescriptor package = DownloadPackage(offer);
        TInstall install(FContext.Folder, FContext.Fault);
        install.Unpack(package.Get(), [this] { Pump(); });
        Pump(true);

        FCancellable = false;
        view.SetCancelEnabled(false);
        view.ShowStep(EUpdateStep::Waiting);
        if (!WaitForProgramToClose()) {
            view.ShowWarning("The program is still running from " + FContext.Folder.Path +
                             ". Close it and check for updates again; nothing was changed.");
            return EUpdateOutcome::StillRunning;
        }
        view.ShowStep(EUpdateStep::Install);
        Pump(true);
        install.CopyIn([this] { Pump(); });
        try {
            // Whatever runs from the folder may write into it, and what it wrote after the copy-in
            // would go with the old copy: looked for again at the last moment.
            install.Exchange([this] {
                if (!FContext.RunningFrom(FContext.Folder.Path).empty())
                    throw EStartedAgain();
            });
            install.RemoveOld();
        } catch (const EStartedAgain &) {
            view.ShowWarning("The program was started from " + FContext.Folder.Path +
                             " while the update was being installed. Close it and check for updates "
                             "again; nothing was changed.");
            return EUpdateOutcome::StillRunning;
        } catch (...) {
            // Once exchanged, the new copy is in place; what is left of the old one goes with the
            // install or with the next run.
            if (!install.Exchanged())
                throw;
        }
        view.ShowStep(EUpdateStep::Done);
        Pump(true);
        StartProgram(true);
        return EUpdateOutcome::Installed;
    } catch (const ECancelled &) {
        StartProgram(false);
        return EUpdateOutcome::Cancelled;
    } catch (const EUpdateRefused &refusal) {
        view.ShowWarning(refusal.what());
    } catch (const std::exception &error) {
        view.ShowWarning(std::string("The update failed: ") + error.what());
    }
    StartProgram(false);
    return EUpdateOutcome::Refused;
}

} // namespace

EUpdateOutcome RunUpdate(TUpdaterContext &context, const TUpdateRequest &request) {
    return TUpdateRun(context, request).Run();
}

std::string CheckUpdaterArguments(const std::vector<std::string> &arguments, TUpdateRequest &request) {
    const std::string usage = "The updater is started by the program's Check Updates, as: Updater.exe "
                              "UpdateBaseURL AppVersion A.";
    if (arguments.size() != 3 || arguments[2] != "A" || !arguments[0].starts_with("http://"))
        return usage;
    request.BaseUrl = arguments[0];
    if (request.BaseUrl.back() != '/')
        request.BaseUrl += '/';
    request.RunningVersion = arguments[1];
    return {};
}
