#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One Zxx of a module's sync timeline, as tools/make_xm.py prints it.
struct TimelineEvent {
    int order;
    int pattern;
    int row;
    int channel;
    int value;
    double seconds;
};

// A module that tools/make_xm.py wrote for a test, with its sync timeline.
struct GeneratedModule {
    std::string path;
    std::vector<TimelineEvent> timeline;

    std::vector<int> values() const;
};

// Writes the named module of make_xm.py into `folder`, in the format of
// `extension` (xm, it, mptm or s3m); fails the calling test (through a fatal
// assertion in the caller's ASSERT_NO_FATAL_FAILURE) when the tool does not run.
GeneratedModule generateModule(const std::string& name, const std::string& folder,
                               const std::string& extension = "xm");

// The file's bytes; empty when it cannot be read.
std::vector<uint8_t> fileBytes(const std::string& path);

// Polls `done` until it holds or `limit` passes; true when it held. The limit
// only fails a test that would otherwise hang; it never paces one.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

// libopenmpt's own rendering of a module, 16-bit stereo at 44.1 kHz, up to
// the module's end.
std::vector<int16_t> referenceRender(const std::vector<uint8_t>& moduleBytes);
