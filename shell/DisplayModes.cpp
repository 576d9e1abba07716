/*
 * Settles the size the player opens at while no video mode is set yet. settleDisplaySize drives
 * the rest: it starts SDL's video subsystem, then either copies the desktop's size into the
 * options or looks the asked size up among the offered modes. A refusal words its message from
 * that same list.
 */
#include "shell/DisplayModes.h"

#include <SDL.h>

#include <algorithm>

#include "shell/PlayerOptions.h"

namespace {

std::string sizeName(int width, int height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::vector<DisplayMode> offeredModes()
{
    std::vector<DisplayMode> modes;
    SDL_Rect** listed = SDL_ListModes(nullptr, SDL_OPENGL | SDL_FULLSCREEN);
    // Null: no mode at all; -1: any size goes. Neither names a mode.
    if (!listed || listed == reinterpret_cast<SDL_Rect**>(-1))
        return modes;
    for (SDL_Rect** mode = listed; *mode; ++mode) {
        const DisplayMode offered{(*mode)->w, (*mode)->h};
        bool known = false;
        // A size listed twice keeps only its first place: 1280x720, 1280x720, 640x480 gives two
        // entries.
        for (const DisplayMode& m : modes)
            known = known || m == offered;
        if (!known)
            modes.push_back(offered);
    }
    return modes;
}

DisplayMode desktopMode()
{
    // Once a video mode is set, SDL reports that mode's size here instead of the desktop's.
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (!info)
        return {};
    return {info->current_w, info->current_h};
}

std::string modeList(const std::vector<DisplayMode>& modes)
{
    std::string list;
    for (const DisplayMode& mode : modes)
        list += (list.empty() ? "" : ", ") + sizeName(mode.width, mode.height);
    return list;
}

bool settleDisplaySize(PlayerOptions& options, bool fullScreen, std::string& refusal)
{
    if (!options.sizeChosen && !options.desktopMode)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return true;
    if (options.desktopMode) {
        const DisplayMode own = desktopMode();
        // An unknown size leaves the options' width and height as they were.
        if (own.width > 0 && own.height > 0) {
            options.width = own.width;
            options.height = own.height;
        }
        return true;
    }
    if (!fullScreen)
        return true;
    const std::vector<DisplayMode> modes = offeredModes();
    const DisplayMode asked{options.width, options.height};
    // An empty list cannot rule a size out, so the asked one passes.
    if (modes.empty() || std::find(modes.begin(), modes.end(), asked) != modes.end())
        return true;
    refusal = "the display offers no " + sizeName(asked.width, asked.height) +
              " mode; it offers " + modeList(modes);
    SDL_Quit();
    return false;
}
