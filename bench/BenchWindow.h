#pragma once

// Opens the player's 800 x 600 window with its GL state, once per benchmark
// program (needs an X display: run under xvfb-run); aborts without one.
void openBenchWindow();
