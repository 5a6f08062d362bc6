#pragma once

#include "platform/MessagePump.h"

#include <functional>
#include <string>

class IMessageBox;
class IProgramStarter;
class TAppDirectory;
class THttpClient;

// The updater program beside the executable.
inline constexpr const char *UpdaterFileName = "Updater.exe";
// Its last argument: the updater's mode.
inline constexpr const char *UpdaterModeArgument = "A";

// The texts of the check's boxes.
inline constexpr const char *UpdateOfferTextStart = "There is a new update: (version ";
inline constexpr const char *UpdateOfferTextEnd =
    ") available for your application!. Do you want download this update now?";
inline constexpr const char *UpdaterMissingText =
    "The updater module is missing. Please reinstall again the current version!";
// The line break is LF then CR, in this order.
inline constexpr const char *UpdateCloseText =
    "To update your software the application will close to\n\rreplace some files. Do you want to update now?";
inline constexpr const char *NoUpdateText = "There's no new updates for this application!";
inline constexpr const char *UpdateServerUnreachableText =
    "The update server could not be reached. Please try again later.";
inline constexpr const char *UpdaterNotStartedText =
    "The updater module could not be started. Please reinstall again the current version!";
// A copy its user cannot change (an install for all users) is updated by the package manager.
inline constexpr const char *UpdateByPackageManagerTextEnd =
    ") available for your application!. This copy was installed for all users: update it with the "
    "system's package manager.";
// A copy whose folder lies in one its user cannot write: the updater lays the new version out
// beside the copy, so it could not replace it.
inline constexpr const char *UpdateBesideCopyImpossibleTextEnd =
    ") available for your application!. The folder that holds this copy cannot be written, so the "
    "updater cannot replace it: update it the way it was installed.";

// The first prompt, quoting the server's version text as read.
std::string UpdateOfferText(const std::string &version);
// What a copy installed for all users says instead.
std::string UpdateByPackageManagerText(const std::string &version);
// What a copy in a folder its user cannot write says instead.
std::string UpdateBesideCopyImpossibleText(const std::string &version);

// What the server's information file says.
struct TUpdateCheckResult {
    enum class EKind {
        Failed,   // the file could not be downloaded, or was gone afterwards
        NoUpdate, // downloaded; its version is not higher (or not usable)
        Offer     // downloaded; its version is higher
    };
    EKind Kind = EKind::Failed;
    std::string Version; // Offer: the "Version" text exactly as read
};

// Downloads baseUrl + "mainappupdate.inf" over client to where dir keeps written files and
// compares its version with AppVersion. The file stays there after a successful download.
// Throws EFileError when the file cannot be created there.
TUpdateCheckResult CheckForUpdate(THttpClient &client, const std::string &baseUrl, const TAppDirectory &dir,
                                  const TMessagePump &pump);

// What the main window lends the check.
struct TUpdateContext {
    THttpClient &Client;     // the general client (IdHTTP1)
    IMessageBox &MessageBox; // the window's msgMain
    IProgramStarter &ProgramStarter;
    std::string BaseUrl;                   // the update folder, ending with '/'
    const TAppDirectory &Directory;        // the information file's place and the updater's
    TMessagePump Pump;                     // lets pending window events run once before the download
    std::function<void()> CloseMainWindow; // called once the updater is running
    std::function<bool()> WindowClosed;    // true once the user has closed the main window
};

// How a check ended, for the window and for tests.
enum class TUpdateOutcome {
    Busy,              // the client or another check was under way: nothing was done or shown
    Unreachable,       // the information file could not be fetched (warning unless silent)
    NoUpdate,          // no higher version (box unless silent)
    Declined,          // Cancel at the first prompt
    UpdaterMissing,    // no updater beside the executable (warning)
    Postponed,         // Cancel at the second prompt
    UpdaterNotStarted, // the updater could not be started (warning); the window stays
    UpdaterStarted,    // the updater runs and CloseMainWindow was called
    ForAllUsers,       // a copy the updater cannot replace: advice instead (unless silent)
    WindowClosed       // the window closed during the check: nothing more was sent or shown
};

// The Check Updates operation of the main window. Silent (the poll's form) hides only the boxes
// for no update and for an unreachable server; an offered update prompts in both forms.
// The check lets window events run while it downloads and while its boxes are open, so it may be
// entered again from inside itself: such a nested call, or one while the client is busy, answers
// Busy at once.
class TUpdateCheck final {
public:
    explicit TUpdateCheck(TUpdateContext context) : FContext(std::move(context)) {}

    // Throws EFileError when the information file cannot be created in the application directory.
    TUpdateOutcome CheckUpdates(bool silent);
    bool Running() const { return FRunning; }

private:
    TUpdateOutcome Run(bool silent);

    TUpdateContext FContext;
    bool FRunning = false;
};
