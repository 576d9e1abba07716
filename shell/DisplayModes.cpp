#include "shell/DisplayModes.h"

#include <SDL.h>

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
        for (const DisplayMode& m : modes)
            known = known || m == offered;
        if (!known)
            modes.push_back(offered);
    }
    return modes;
}

DisplayMode desktopMode()
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (!info)
        return {};
    return {info->current_w, info->current_h};
}

std::string modeList(const std::vector<DisplayMode>& modes)
{
    std::string list;
    for (const DisplayMode& mode : modes)
        list += (list.empty() ? "" : ", ") + std::to_string(mode.width) + "x" +
                std::to_string(mode.height);
    return list;
}
