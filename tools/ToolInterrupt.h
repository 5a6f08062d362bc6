#pragma once

class THttpClient;

// Ctrl-C, SIGTERM or SIGHUP while a command that writes files waits on the network: instead of
// dying with its temporary files on disk, the command sees its call end with an error at the
// client's next wait step (at most a quarter second), cleans up as after any failure, and the
// tool then exits with 128 + the signal's number.

// Installs the handlers and gives client a message pump that disconnects it once one has fired.
void EndCallsOnInterrupt(THttpClient &client);
// The signal that arrived since EndCallsOnInterrupt, or 0.
int InterruptSignal();
