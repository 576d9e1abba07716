#include "sequence/ShowTimeline.h"

#include <algorithm>
#include <memory>

#include "audio/SoundSystem.h"
#include "base/FilePath.h"
#include "sequence/MusicPlayer.h"

ShowTimeline::ModuleRead ShowTimeline::readModule(const std::string& path)
{
    return readModuleAgain(path, ShowTimeline());
}

ShowTimeline::ModuleRead ShowTimeline::readModuleAgain(const std::string& path,
                                                       const ShowTimeline& earlier)
{
    *this = ShowTimeline();
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, bytes, SoundSystem::maxModuleBytes))
        return ModuleRead::CannotRead;
    // Rendering a whole module takes a good part of a second; a show read
    // again after a change of a script has the same module.
    if (!earlier.moduleBytes.empty() && bytes == earlier.moduleBytes) {
        *this = earlier;
        return ModuleRead::Read;
    }
    return readBytes(std::move(bytes));
}

ShowTimeline::ModuleRead ShowTimeline::readBytes(std::vector<uint8_t> bytes)
{
    std::unique_ptr<SoundSong> song = SoundSong::fromBytes(bytes);
    if (!song)
        return ModuleRead::NotAModule;
    listSyncs(*song);
    moduleBytes = std::move(bytes);
    return ModuleRead::Read;
}

void ShowTimeline::listSyncs(SoundSong& song)
{
    const std::vector<SyncEvent> events = song.renderSyncTimeline(rate);
    setSyncs(events, song.renderedFrames());
    setOrderStarts(song.orderStartSeconds());
}

void ShowTimeline::setOrderStarts(std::vector<double> starts)
{
    patternStarts = std::move(starts);
    // An order entry the song never reaches (after a jump) starts nowhere.
    const double length = lengthSeconds();
    const auto startsNowhere = [length](double seconds) { return !(seconds >= 0.0) || seconds > length; };
    patternStarts.erase(std::remove_if(patternStarts.begin(), patternStarts.end(), startsNowhere),
                        patternStarts.end());
    std::sort(patternStarts.begin(), patternStarts.end());
}

void ShowTimeline::setSyncs(const std::vector<SyncEvent>& events, uint64_t frames)
{
    list.clear();
    for (const SyncEvent& event : events) {
        Entry entry;
        entry.sync = event;
        entry.value = static_cast<uint8_t>(event.parameter & 0xff);
        list.push_back(entry);
    }
    songFrames = frames;
    moduleListed = true;
    patternStarts.clear();
    plan(fps, scenes);
}

// A step at `fps` handles every value that arrived while the module frames of
// the frame before it were rendered: frame f takes those that arrive after
// module frame framesBefore(f) and up to framesBefore(f + 1).
int64_t ShowTimeline::stepOf(uint64_t arrival) const
{
    if (fps == byRow)
        return int64_t(arrival);
    const uint64_t scaled = arrival * uint64_t(fps);
    return int64_t((scaled + rate - 1) / rate) - 1;
}

void ShowTimeline::plan(int framesPerSecond, int32_t sceneCount)
{
    fps = framesPerSecond;
    scenes = sceneCount;
    int32_t slot = scenes > 0 ? 0 : -1;
    bool ended = false;       // a move passed the order's last scene
    int64_t openStep = -1;    // the step whose values are being handled
    bool moveAsked = false;   // a value 0 of that step asked for the move
    for (Entry& entry : list) {
        entry.step = stepOf(entry.sync.frame);
        if (entry.step != openStep) {
            // The step of the previous values has made its move.
            if (moveAsked && !ended) {
                ended = slot < 0 || slot + 1 >= scenes;
                slot = ended ? -1 : slot + 1;
            }
            openStep = entry.step;
            moveAsked = false;
        }
        entry.slot = slot;
        entry.move = SceneMove::None;
        if (entry.value != 0 || ended)
            continue;
        if (moveAsked)
            entry.move = SceneMove::Repeated;
        else
            entry.move = slot >= 0 && slot + 1 < scenes ? SceneMove::ToNext : SceneMove::EndsShow;
        moveAsked = true;
    }
}

std::vector<ShowTimeline::SceneBand> ShowTimeline::sceneBands() const
{
    std::vector<SceneBand> bands;
    if (scenes <= 0)
        return bands;
    bands.push_back({0, 0, -1});
    for (const Entry& entry : list) {
        if (entry.move == SceneMove::None || entry.move == SceneMove::Repeated)
            continue;
        bands.back().endStep = entry.step;
        if (entry.move == SceneMove::EndsShow)
            break;
        bands.push_back({entry.slot + 1, entry.step, -1});
    }
    return bands;
}

double ShowTimeline::secondsOfStep(int64_t step) const
{
    if (fps == byRow)
        return double(step) / rate;
    return double(step) / fps;
}

int64_t ShowTimeline::endStep() const
{
    for (const Entry& entry : list)
        if (entry.move == SceneMove::EndsShow)
            return entry.step;
    return -1;
}

// The step that ends the show is the last one made.
int64_t ShowTimeline::framesOfShow() const
{
    const int64_t ending = endStep();
    const int64_t throughEnd = ending < 0 ? -1 : ending + 1;
    if (!moduleListed)
        return throughEnd;
    const int64_t module = framesOfModule(songFrames, stepsPerSecond());
    return throughEnd < 0 ? module : std::min(module, throughEnd);
}

// The scene playing at `seconds` is the last one started by then; the
// tolerance keeps a time worked out from a band's own start in that band.
double ShowTimeline::sceneStartFrom(double seconds, int32_t offset) const
{
    const std::vector<SceneBand> bands = sceneBands();
    if (bands.empty())
        return 0.0;
    int32_t now = 0;
    for (size_t k = 0; k < bands.size(); ++k) {
        if (secondsOfStep(bands[k].firstStep) <= seconds + 1e-9)
            now = int32_t(k);
    }
    const int32_t wanted = std::clamp(now + offset, 0, int32_t(bands.size()) - 1);
    return secondsOfStep(bands[size_t(wanted)].firstStep);
}

double ShowTimeline::patternStartFrom(double seconds, int direction) const
{
    if (patternStarts.empty())
        return seconds + direction * 1.0;
    if (direction > 0) {
        for (double start : patternStarts)
            if (start > seconds + 1e-6)
                return start;
        return lengthSeconds();
    }
    double found = 0.0;
    for (double start : patternStarts)
        if (start < seconds - 0.5)
            found = start;
    return found;
}

size_t ShowTimeline::firstEntryAfter(uint64_t frame) const
{
    const auto after = std::upper_bound(
        list.begin(), list.end(), frame,
        [](uint64_t limit, const Entry& entry) { return limit < entry.sync.frame; });
    return size_t(after - list.begin());
}

void TimelineCursor::queueArrivedBy(uint64_t frame, MusicPlayer& music)
{
    const std::vector<ShowTimeline::Entry>& entries = timeline.entries();
    for (; next < entries.size() && entries[next].sync.frame <= frame; ++next)
        music.queueSyncValue(entries[next].value);
}
