// CVorlixApp: the program's start-up and shut-down.
#pragma once

// Runs the program: start-up in its fixed order (single-instance guard, log start, settings
// store, main window), the event loop, then shut-down. Returns the process exit code; a second
// instance returns 0 at once without showing anything.
//
// When the environment names a file in VORLIX_SCREENSHOT, the program saves a picture of the
// screen (or of the main window where the screen cannot be read) to that PNG file once the main
// window has been painted, and ends.
int RunVorlix(int argc, char** argv);
