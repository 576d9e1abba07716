#pragma once

// How a capture learns that it is asked to stop by a signal: SIGINT (Ctrl-C),
// SIGTERM or SIGHUP (its terminal gone). SDL would turn the first two into a
// closed window, which reads as an ordinary end; here they are noted, the
// capture stops at its next step and removes what is not whole, and it exits
// with the status a shell expects of a program the signal ended.

// Catches the stop signals from now on. Called before SDL starts, SDL
// leaves them to this handler (it only takes signals nobody catches).
void catchStopSignals();

// The signal that stopped the capture; 0 while none has.
int stopSignal();

// Marks the capture as finished, after which a stop signal changes nothing:
// false when a signal came first. Whatever is still undone when it returns
// true (the rename that gives a video its name) belongs to a finished capture.
bool markCaptureFinished();

// The exit status of a program ended by `signal`: 128 + its number.
int stoppedStatus(int signal);

// "SIGTERM" for SIGTERM, and so on.
const char* stopSignalName(int signal);
