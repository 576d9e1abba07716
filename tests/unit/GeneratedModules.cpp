/*
 * Supplies tests with modules made on the spot and with the means to check how they are played. A
 * Python tool writes the module file and prints its sync timeline, which is read back through a
 * pipe; the file's bytes can then be rendered by libopenmpt directly, as a reference for other
 * renderings. A polling wait serves tests whose results come from another thread.
 */
#include "GeneratedModules.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

std::vector<int> GeneratedModule::values() const
{
    std::vector<int> result;
    for (const TimelineEvent& event : timeline)
        result.push_back(event.value);
    return result;
}

GeneratedModule generateModule(const std::string& name, const std::string& folder,
                               const std::string& extension)
{
    GeneratedModule module;
    std::filesystem::create_directories(folder);
    module.path = folder + "/" + name + "." + extension;
    const std::string command = "python3 " TOOLS_DIR "/make_xm.py " + name + " " + module.path +
                                " --timeline";
    // The deleter closes the pipe if the function is left early; the normal path releases it
    // first, so that pclose runs once and its status can be checked.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return module;
    }
    TimelineEvent event{};
    // Reading stops at the end of the output or at the first record without six numbers; a partly
    // read record is not added.
    while (std::fscanf(pipe.get(), "%d %d %d %d %d %lf", &event.order, &event.pattern, &event.row,
                       &event.channel, &event.value, &event.seconds) == 6)
        module.timeline.push_back(event);
    // pclose waits for the tool to exit, so the module file is finished before the caller opens
    // it.
    const int status = pclose(pipe.release());
    EXPECT_EQ(status, 0) << command;
    return module;
}

std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<int16_t> referenceRender(const std::vector<uint8_t>& moduleBytes)
{
    std::vector<int16_t> audio;
    openmpt_module* module = openmpt_module_create_from_memory2(
        moduleBytes.data(), moduleBytes.size(), openmpt_log_func_silent, nullptr,
        openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    if (!module)
        return audio;
    // End where the module ends, as the player's songs do, without a fade-out tail.
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    // Each frame is a left and a right sample, so 4096 frames need 8192 values.
    int16_t buffer[2 * 4096];
    size_t frames;
    while ((frames = openmpt_module_read_interleaved_stereo(module, 44100, 4096, buffer)) > 0)
        audio.insert(audio.end(), buffer, buffer + 2 * frames);
    openmpt_module_destroy(module);
    return audio;
}
