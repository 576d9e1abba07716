#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "script/Scene.h"

// The sequencer: reads the globals file, owns every scene, and each frame
// either moves to the next scene of the order or updates and draws the
// current one.
class DemoSequence {
public:
    static constexpr int orderSlots = 256;  // 255 scenes and the end marker

    DemoSequence() = default;
    ~DemoSequence();
    DemoSequence(const DemoSequence&) = delete;
    DemoSequence& operator=(const DemoSequence&) = delete;

    // Reads the globals file, loading every declared scene, then makes the
    // first scene of the order current and starts the music. Returns 0, or 1
    // when a "scenes" line with more than 255 names stopped it.
    int loadGlobals(const std::string& path);
    // Asks for a move to the next scene at the next frame step.
    void requestAdvance() { advanceRequested = true; }
    // Once per frame: switch scenes (drawing nothing), or update and draw.
    void frameStep();

    Scene* current = nullptr;                // the scene shown now, or none
    std::array<Scene*, orderSlots> order{};  // scene order, ended by a null slot
    Scene headScene;                         // unnamed; stands in for unknown names
    int32_t orderIndex = 0;                  // slot of `current` in `order`
    bool advanceRequested = false;

private:
    bool readGlobalsLine(const std::string& line);
};

extern DemoSequence demoSequence;
