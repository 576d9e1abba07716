#pragma once

#include <cstdint>
#include <set>
#include <string>

// What the objects of a show and their models may hold at once: the bytes
// of their buffers and decoded model data, and the number of objects. A
// hostile script can ask for an object on every line (a torus knot holds
// about 420 KB), and a globals file can read a script thousands of times;
// past a limit the reader makes nothing more, so the run stays far below the
// memory of any machine that plays it. The bundled show peaks at about
// 120 MB of process memory, its objects and models at a few MB.
//
// Counting is by what is held: what is admitted is given back when it is
// freed. The player frees objects only when a reload replaces them, so for
// it this is what the run has allocated.
class MemoryBudget {
public:
    static constexpr uint64_t playerBytes = uint64_t(256) << 20;
    static constexpr uint32_t playerObjects = 16384;

    MemoryBudget(uint64_t maxBytes, uint32_t maxObjects) : byteLimit(maxBytes), objectLimit(maxObjects) {}

    // Counts an object with `bytes` of buffers; false, counting nothing,
    // when either limit would be passed.
    bool admitObject(uint64_t bytes);
    void releaseObject(uint64_t bytes);
    // Counts `bytes` of data that belongs to no one object (a shared model);
    // false, counting nothing, past the byte limit.
    bool admitBytes(uint64_t bytes);
    void releaseBytes(uint64_t bytes);

    // Says on standard error, once per file of the run, why the latest
    // admission for `path` was refused and what follows: "PATH: more than
    // 16384 objects; `consequence`".
    void reportRefusal(const std::string& path, const char* consequence);

    uint64_t heldBytes() const { return bytes; }
    uint32_t heldObjects() const { return objects; }
    uint64_t maxBytes() const { return byteLimit; }
    uint32_t maxObjects() const { return objectLimit; }
    // Tests shrink the limits to reach them with a few objects, and each
    // starts with no file reported; the player keeps playerBytes and
    // playerObjects.
    void setLimits(uint64_t maxBytes, uint32_t maxObjects);

    // Why the latest admission was refused: "more than 16384 objects".
    std::string refusalReason() const;

private:
    bool fits(uint64_t more) const { return more <= byteLimit && bytes <= byteLimit - more; }

    uint64_t byteLimit;
    uint32_t objectLimit;
    uint64_t bytes = 0;
    uint32_t objects = 0;
    bool lastRefusalByCount = false;
    std::set<std::string> reportedFiles;
};

// The one budget of the running show. Never destroyed, so objects and
// models freed while the program ends still find it.
extern MemoryBudget& showBudget;
