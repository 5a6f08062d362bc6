#pragma once

#include "updater/Install.h"
#include "updater/ProgramFolder.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class IClock;
class IProgramStarter;
class THttpClient;

// The steps the window shows, in order.
enum class EUpdateStep { Information, Download, Verification, Waiting, Install, Done };

// What the run needs of its window; a test fakes it.
class IUpdaterView {
public:
    virtual ~IUpdaterView() = default;
    virtual void ShowStep(EUpdateStep step) = 0;
    virtual void ShowProgress(std::uint64_t bytes, std::uint64_t total) = 0;
    // Cancel is offered until the install begins.
    virtual void SetCancelEnabled(bool enabled) = 0;
    virtual bool CancelRequested() const = 0;
    // Lets the window's pending events run (Cancel among them).
    virtual void ProcessMessages() = 0;
    // Tells the user why nothing was installed (or that the new program did not start); returns
    // once they have read it.
    virtual void ShowWarning(const std::string &message) = 0;
};

// How the updater was started: Updater.exe UpdateBaseURL AppVersion A.
struct TUpdateRequest {
    std::string BaseUrl;        // the update folder, ending with '/'
    std::string RunningVersion; // the version the program says it is
};

struct TUpdaterContext {
    IUpdaterView &View;
    THttpClient &Client; // for the run, it gets the general client's read timeout and a pump
    IProgramStarter &Starter;
    IClock &Clock;
    TProgramFolder Folder;
    std::string PublicKey;      // standard Base64 of the raw Ed25519 key
    std::string BuiltInVersion; // the updater's own version
    TFaultHook Fault;
    // The other processes running the program from its folder, and how long to wait for them.
    std::function<std::vector<pid_t>(const std::string &folder)> RunningFrom = &ProcessesRunningFrom;
    std::chrono::milliseconds WaitLimit{30000};
};

enum class EUpdateOutcome {
    Installed,   // the new copy is in place and its program was started
    Refused,     // nothing changed; the refusal was shown and the old program started again
    Cancelled,   // nothing changed; the old program was started again
    StillRunning // the program did not close, or was started again during the install; nothing
                 // changed and nothing was started
};

// The whole update: fetch and verify the information, download and verify the package, unpack it
// beside the folder, wait for the program to close, copy in the copy's own files, exchange the
// folders, remove the old one and start the new program. Every refusal is shown and leaves the
// folder and its surroundings as they were.
EUpdateOutcome RunUpdate(TUpdaterContext &context, const TUpdateRequest &request);

// Checks the command line; empty when it is usable, else the message to show.
std::string CheckUpdaterArguments(const std::vector<std::string> &arguments, TUpdateRequest &request);
