// Program entry of demo_capture, the offline capture of a show.
#include <cstdio>
#include <string>

#include "base/ShowDirectory.h"
#include "capture/Capture.h"

int main(int argc, char* argv[])
{
    CaptureSettings settings;
    std::string error;
    if (!parseCaptureArguments(argc, argv, settings, error)) {
        std::fprintf(stderr, "demo_capture: %s\n(demo_capture --help tells more)\n", error.c_str());
        return 2;
    }
    if (settings.help) {
        std::fputs(captureUsage().c_str(), stdout);
        return 0;
    }
    // The files written stay where the command line meant them, relative to
    // the folder it was given in, while the show is read from its own.
    if (!enterShowFolder(settings.showFolder, error, {&settings.folder, &settings.videoPath})) {
        std::fprintf(stderr, "demo_capture: %s\n", error.c_str());
        return 1;
    }
    return runCapture(settings);
}
