/*
 * Records the last termination signal in a flag, which the client's message pump polls so it can
 * disconnect.
 */
#include "tools/ToolInterrupt.h"

#include "net/HttpClient.h"

#include <csignal>

namespace {

// The handler only writes this flag; the pump and InterruptSignal only read it.
volatile std::sig_atomic_t interruptSignal = 0;

extern "C" void OnInterrupt(int signal) {
    interruptSignal = signal;
}

} // namespace

void EndCallsOnInterrupt(THttpClient &client) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    client.SetMessagePump([&client] {
        if (interruptSignal != 0)
            client.Disconnect();
    });
}

int InterruptSignal() {
    return interruptSignal;
}
