/*
 * Installs a process-wide reporter that shows escaped errors in a message box, plus a terminate
 * handler that writes a last line to standard error and aborts. Each constructor remembers the
 * previously installed reporter and terminate handler, and the destructor restores them, so
 * reporters must be destroyed in reverse order of creation. RunGuardedCall turns an escaping
 * exception into its text and passes it to Report.
 */
#include "app/CrashReporter.h"

#include "platform/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

TCrashReporter *Installed = nullptr;

void WriteToStandardError(const std::string &text) noexcept {
    std::fprintf(stderr, "vellmark: %s\n", text.c_str());
    std::fflush(stderr);
}

// Errors that cannot be handled at all (one leaving a destructor, say) still leave a line.
[[noreturn]] void Terminate() noexcept {
    std::string text = "terminated";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrown and caught so that CurrentExceptionText's bare throw finds an exception
            // being handled.
            std::rethrow_exception(current);
        } catch (...) {
            try {
                text = "terminated by an unhandled error: " + TCrashReporter::CurrentExceptionText();
            } catch (...) {
            }
        }
    }
    WriteToStandardError(text);
    std::abort();
}

} // namespace

TCrashReporter::TCrashReporter(IMessageBox &box)
    : FBox(box), FPrevious(Installed), FPreviousTerminate(std::set_terminate(Terminate)) {
    Installed = this;
}

TCrashReporter::~TCrashReporter() {
    Installed = FPrevious;
    std::set_terminate(FPreviousTerminate);
}

std::string TCrashReporter::CurrentExceptionText() {
    try {
        // Rethrows the exception being handled; with none, the language calls std::terminate.
        throw;
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}

void TCrashReporter::Report(const std::string &text) noexcept {
    if (Installed)
        Installed->Show(text);
    else
        WriteToStandardError(text);
}

void TCrashReporter::Show(const std::string &text) noexcept {
    // An error while the box is open (a timer, say) must not pile box upon box.
    if (FShowing) {
        WriteToStandardError(text);
        return;
    }
    // Set before the box opens, so a Show reached from events pumped by the open box goes to
    // standard error.
    FShowing = true;
    try {
        FBox.Show(TMsgKind::Warning, text, TMsgButtons::Ok);
    } catch (...) {
        WriteToStandardError(text);
    }
    FShowing = false;
}

bool RunGuardedCall(void (*call)(void *context), void *context) noexcept {
    std::string error;
    try {
        call(context);
        return true;
    } catch (...) {
        // Getting the text can itself throw, for example on allocation, so a fixed text is used
        // instead.
        try {
            error = TCrashReporter::CurrentExceptionText();
        } catch (...) {
            error = "Unknown error";
        }
    }
    TCrashReporter::Report(error);
    return false;
}
