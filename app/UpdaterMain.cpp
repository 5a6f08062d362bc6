// Updater.exe: started by the program's Check Updates as "Updater.exe UpdateBaseURL AppVersion A",
// it replaces the program's files in its folder with a verified update and starts it again.
#include "app/Application.h"
#include "app/CrashReporter.h"
#include "net/HttpClient.h"
#include "platform/Clock.h"
#include "platform/ProgramStarter.h"
#include "updater/FUpdater.h"
#include "updater/UpdateError.h"
#include "utils/AppInfo.h"
#include "widgets/MsgMain.h"

#include <QTimer>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv) {
    TApplication application(argc, argv);
    TMsgMain errorBox;
    TCrashReporter crashReporter(errorBox);
    TUpdateRequest request;
    const std::string usage = CheckUpdaterArguments(std::vector<std::string>(argv + 1, argv + argc), request);
    if (!usage.empty()) {
        std::fprintf(stderr, "Updater.exe: %s\n", usage.c_str());
        TMsgMain box;
        box.Show(TMsgKind::Warning, usage, TMsgButtons::Ok);
        return 2;
    }
    // A refusal before the window exists (the folder cannot be found) is shown on its own.
    std::optional<TProgramFolder> folder;
    try {
        folder = RunningProgramFolder();
    } catch (const EUpdateRefused &refusal) {
        std::fprintf(stderr, "Updater.exe: %s\n", refusal.what());
        TMsgMain box;
        box.Show(TMsgKind::Warning, refusal.what(), TMsgButtons::Ok);
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);

    TfrmUpdater window(folder->Path + "/");
    THttpClient client(SystemClock());
    TUpdaterContext context{
        window, client, SystemProgramStarter(), SystemClock(), *folder, UpdatePublicKey, AppVersion, {}};
    window.show();
    EUpdateOutcome outcome = EUpdateOutcome::Refused;
    // The run starts inside the event loop, so the window is drawn before the first request; it
    // ends the loop however it ends.
    QTimer::singleShot(0, &window, [&] {
        RunGuarded([&] { outcome = RunUpdate(context, request); });
        QApplication::quit();
    });
    TApplication::exec();
    return outcome == EUpdateOutcome::Installed || outcome == EUpdateOutcome::Cancelled ? 0 : 1;
}
