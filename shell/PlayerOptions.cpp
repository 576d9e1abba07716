#include "shell/PlayerOptions.h"

bool parsePlayerArguments(int argc, const char* const argv[], PlayerOptions& options,
                          std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--author") {
            options.author = true;
        } else if (option == "--start") {
            if (i + 1 == argc || std::string(argv[i + 1]).empty()) {
                error = "--start needs a time (seconds, or minutes:seconds) or a scene name";
                return false;
            }
            options.start = argv[++i];
        } else {
            error = "unknown argument \"" + option + "\"";
            return false;
        }
    }
    return true;
}

std::string playerUsage(const std::string& program)
{
    return "Usage: " + program + " [--author] [--start TIME|SCENE] [--help]\n"
           "\n"
           "Plays the show in the working directory (data\\globals.ksc and the files it\n"
           "names). Keys: Return next scene, Escape quit, 1 to 9 run the current scene's\n"
           "sync lists 0 to 8, F1 full screen, F2 add tmpscene.ksc to the current scene.\n"
           "\n"
           "  --start TIME|SCENE  start at a time of the show (seconds, like 95 or 95.5,\n"
           "                      or minutes:seconds, like 1:35) or at the start of the\n"
           "                      named scene of the order. The show is stepped there\n"
           "                      frame by frame (30 a second, as a capture) without\n"
           "                      drawing, and the music moved there; a time past the\n"
           "                      end starts at the end\n"
           "  --author            authoring mode: a display of time, scene and syncs with\n"
           "                      the timeline across the bottom, keys to pause and seek,\n"
           "                      and every file of the show read again when it changes\n"
           "                      on disk, at the same time of the show:\n"
           "      Space       pause / play          .           one frame on, paused\n"
           "      Left/Right  back / on 1 second    Down/Up     back / on a pattern\n"
           "      Page Up     previous scene        Page Down   next scene\n"
           "      Backspace   start of this scene   Home        start of the show\n"
           "      [ / ]       loop start / end      L           loop on / off\n"
           "      H           display on / off\n"
           "  --help              this text\n"
           "\n"
           "Without options the show plays from its start and its music drives it.\n";
}
