#pragma once

// Opens the player's window with its GL state once per process, so that
// readers which upload textures run as in the player; aborts without an X
// display (run the harness under xvfb-run).
void openFuzzDisplay();
