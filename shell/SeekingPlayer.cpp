#include "shell/SeekingPlayer.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "assets/Md3Model.h"
#include "assets/Texture.h"
#include "audio/ModuleLength.h"
#include "audio/SoundSong.h"
#include "base/FilePath.h"
#include "base/FileWatch.h"
#include "base/FrameClock.h"
#include "base/ShowTime.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ScreenOverlay.h"
#include "sequence/ShowRun.h"
#include "shell/Player.h"

namespace {

constexpr int fps = seekFramesPerSecond;
constexpr size_t syncsShown = 6;
constexpr size_t messagesKept = 6;

// --- what the show is doing, for the display ---------------------------------

// The order's names slot by slot, as the show read them.
std::vector<std::string> orderNames()
{
    std::vector<std::string> names;
    for (int32_t slot = 0; slot < demoSequence.orderLength(); ++slot)
        names.push_back(demoSequence.order[slot]->name.value_or(""));
    return names;
}

std::string describeSync(const ShowTimeline::Entry& entry, const SyncWords& words)
{
    char time[32];
    std::snprintf(time, sizeof time, "%7.2f s  %s  ", double(entry.sync.frame) / ShowTimeline::rate,
                  SyncWords::command(entry.value).c_str());
    return time + words.whatItDoes(entry);
}

// Whether `path` is the module the show plays.
bool isShowModule(const std::string& path)
{
    return !musicPlayer.songPath.empty() && path == nativePath(musicPlayer.songPath);
}

// What to tell the author about a module that reads but is shorter than its
// headers say (the library plays it, its missing part silent); empty for a
// whole one.
std::string cutModuleNote(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!readFileBytes(path, bytes, SoundSystem::maxModuleBytes))
        return "";
    const uint64_t length = moduleLengthFromHeaders(bytes);
    if (length <= bytes.size())
        return "";
    char note[160];
    std::snprintf(note, sizeof note,
                  " is cut short: %zu of the %llu bytes its headers give; it plays as far as it goes",
                  bytes.size(), static_cast<unsigned long long>(length));
    return path + note;
}

// Why a file the show read before no longer reads as its kind; empty when it
// does. Scripts and the other text files always read, line by line.
std::string whyFileFails(const std::string& path)
{
    if (!openRegularFile(path))
        return "cannot be opened";
    if (Texture::hasReaderFor(path)) {
        Texture image;
        if (!image.loadImage(path))
            return "is no image the player can read";
    } else if (lowerCaseExtension(path) == "md3") {
        Md3Model model;
        if (model.loadFile(path) != Md3Model::loaded)
            return "is no model the player can read";
    } else if (isShowModule(path)) {
        std::vector<uint8_t> bytes;
        if (!readFileBytes(path, bytes, SoundSystem::maxModuleBytes) || !SoundSong::fromBytes(bytes))
            return "is no module the player can read";
    }
    return "";
}

// The newest modification time of `paths`, on the wall clock.
int64_t newestStamp(const std::vector<std::string>& paths)
{
    int64_t newest = 0;
    for (const std::string& path : paths)
        newest = std::max(newest, stampOf(path).modifiedNanoseconds);
    return newest;
}

int64_t wallClockNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SeekingPlayer* SeekingPlayer::active = nullptr;

int SeekingPlayer::eventFilter(const SDL_Event* event)
{
    if (event->type == SDL_QUIT) {
        quitRequested = true;
    } else if (event->type == SDL_KEYDOWN) {
        active->handleKey(event->key.keysym.sym);
    }
    return 1;
}

void SeekingPlayer::say(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    messages.push_back(message);
    while (messages.size() > messagesKept)
        messages.pop_front();
}

void SeekingPlayer::goTo(double seconds)
{
    goToFrame(std::llround(std::max(seconds, 0.0) * fps));
}

// Rebuilds the show at frame `frame`: read afresh, then stepped from its
// start without drawing, so the state is the one a capture has there.
void SeekingPlayer::goToFrame(int64_t frame)
{
    showRead = readShowAfresh(timeline, fps);
    cursor = std::make_unique<TimelineCursor>(timeline);
    words = SyncWords(orderNames());
    // Past the show's end there is nothing left to step to.
    const int64_t showFrames = timeline.framesOfShow();
    if (showFrames >= 0)
        frame = std::min(frame, showFrames);
    const FastForward reached = fastForward(frame, fps, *cursor);
    ended = reached.showEnded;
    showSeconds = double(reached.frames) / fps;
    recentSyncs.clear();
    if (musicPlayer.song)
        musicPlayer.sound.seekSong(musicPlayer.song, showSeconds);
    if (ended)
        showEnded();
    pause(paused);
}

void SeekingPlayer::pause(bool on)
{
    paused = on;
    showAnchor = showSeconds;
    wallAnchor = currentSeconds();
    musicPlayer.sound.setHeld(paused);
}

void SeekingPlayer::showEnded()
{
    ended = true;
    // Without authoring the run ends here; the author may still want to
    // look at the last picture or go back.
    if (options.author)
        pause(true);
}

bool SeekingPlayer::resolveStart(double& seconds)
{
    seconds = 0.0;
    if (options.start.empty() || readShowTime(options.start, seconds))
        return true;
    for (const ShowTimeline::SceneBand& band : timeline.sceneBands()) {
        const Scene* scene = demoSequence.order[band.slot];
        if (scene && scene->name && *scene->name == options.start) {
            seconds = timeline.secondsOfStep(band.firstStep);
            return true;
        }
    }
    return false;
}

// Goes to the --start time and says where the show stands, or that it ends
// before.
void SeekingPlayer::startAt(double seconds)
{
    goTo(seconds);
    char where[160];
    if (ended)
        std::snprintf(where, sizeof where, "--start %s: the show ends at %.2f s",
                      options.start.c_str(), showSeconds);
    else
        std::snprintf(where, sizeof where, "starting at %.2f s (frame %lld) in scene %s",
                      showSeconds, static_cast<long long>(std::llround(showSeconds * fps)),
                      words.sceneLabel(demoSequence.current ? demoSequence.orderIndex : -1).c_str());
    std::fprintf(stderr, "%s\n", where);
}

void SeekingPlayer::handleKey(SDLKey key)
{
    if (key == SDLK_ESCAPE) {
        quitRequested = true;
        return;
    }
    if (!options.author) {
        handlePlayerKey(key);
        return;
    }
    switch (key) {
    case SDLK_SPACE:
        if (ended && paused)
            goToFrame(0);
        pause(!paused);
        break;
    case SDLK_PERIOD: stepRequested = paused; break;
    case SDLK_LEFT: goTo(showSeconds - 1.0); break;
    case SDLK_RIGHT: goTo(showSeconds + 1.0); break;
    case SDLK_DOWN: goTo(timeline.patternStartFrom(showSeconds, -1)); break;
    case SDLK_UP: goTo(timeline.patternStartFrom(showSeconds, 1)); break;
    case SDLK_PAGEUP: goTo(timeline.sceneStartFrom(showSeconds, -1)); break;
    case SDLK_BACKSPACE: goTo(timeline.sceneStartFrom(showSeconds, 0)); break;
    case SDLK_PAGEDOWN: goTo(timeline.sceneStartFrom(showSeconds, 1)); break;
    case SDLK_HOME: goTo(0.0); break;
    case SDLK_LEFTBRACKET: loopStart = showSeconds; break;
    case SDLK_RIGHTBRACKET: loopEnd = showSeconds; break;
    case SDLK_l:
        looping = !looping && loopStart >= 0.0 && loopEnd > loopStart;
        if (looping)
            goTo(loopStart);
        break;
    case SDLK_h: displayOn = !displayOn; break;
    default: handlePlayerKey(key); break;
    }
}

void SeekingPlayer::advanceTime()
{
    if (!paused) {
        showSeconds = showAnchor + (currentSeconds() - wallAnchor);
    } else if (stepRequested) {
        // One frame on, as the fast-forward steps.
        showSeconds = double(std::llround(showSeconds * fps) + 1) / fps;
        showAnchor = showSeconds;
    }
    if (looping && showSeconds >= loopEnd)
        goTo(loopStart);
}

void SeekingPlayer::noteSyncs(size_t firstEntry)
{
    const std::vector<ShowTimeline::Entry>& entries = timeline.entries();
    for (size_t k = firstEntry; k < cursor->nextEntry() && k < entries.size(); ++k)
        recentSyncs.push_back(describeSync(entries[k], words));
    while (recentSyncs.size() > syncsShown)
        recentSyncs.pop_front();
}

// The frame's picture: while playing (or stepping) a frame step as the player
// makes it; while paused the scene as it stands, without updating it. False
// once the show has ended.
bool SeekingPlayer::drawPicture(bool stepping)
{
    if (!stepping) {
        beginFrame();
        demoSequence.redraw(frameClock);
        screenOverlay.draw(frameClock);
        return true;
    }
    const size_t firstEntry = cursor->nextEntry();
    cursor->queueArrivedBy(uint64_t(showSeconds * ShowTimeline::rate), musicPlayer);
    noteSyncs(firstEntry);
    return drawFrameContents();
}

void SeekingPlayer::drawDisplay()
{
    if (!options.author || !displayOn)
        return;
    AuthorStatus status;
    status.showSeconds = showSeconds;
    status.framesPerSecond = framesPerSecond;
    status.slot = demoSequence.current ? demoSequence.orderIndex : -1;
    status.sceneName = words.sceneLabel(status.slot);
    musicPlayer.sound.songPlace(musicPlayer.song, status.pattern, status.row);
    status.paused = paused;
    status.looping = looping;
    status.loopStart = loopStart;
    status.loopEnd = loopEnd;
    status.lastSyncs.assign(recentSyncs.begin(), recentSyncs.end());
    status.messages.assign(messages.begin(), messages.end());
    if (ended)
        status.messages.push_back("the show has ended: Space plays it again from the start");
    display.draw(status, timeline, words);
}

// Every frame: a change is read once every changed file is saved (see
// FileWatch), never while a file is still being written.
void SeekingPlayer::lookAtFiles()
{
    if (!options.author)
        return;
    for (const std::string& note : showFiles.takeNotes())
        say("live reload: " + note);
    if (showFiles.savedChangeWaiting())
        reload();
}

// A saved change: the show is read again and stepped to where it was, unless
// a file it read before no longer reads, which leaves the last good show on.
void SeekingPlayer::reload()
{
    const std::vector<std::string> changed = showFiles.changedFiles();
    for (const std::string& path : changed) {
        const std::string why = showRead ? whyFileFails(path) : "";
        if (!why.empty()) {
            say(path + " " + why + ": the last good show plays on");
            showFiles.acceptChanges();
            return;
        }
    }
    std::string names;
    for (const std::string& path : changed) {
        names += (names.empty() ? "" : ", ") + path;
        const std::string cut = isShowModule(path) ? cutModuleNote(path) : "";
        if (!cut.empty())
            say(cut);
    }
    say("reading the show again: " + names + " changed");
    ++reloads;
    savedAtNanoseconds = newestStamp(changed);
    const bool wasEnded = ended;
    goToFrame(std::llround(showSeconds * fps));
    if (!showRead)
        say("data\\globals.ksc cannot be read: waiting for it");
    else if (wasEnded && !ended)
        pause(true);
}

void SeekingPlayer::runFrame()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    lookAtFiles();
    advanceTime();
    const bool stepping = !paused || stepRequested;
    stepRequested = false;
    const bool goesOn = drawPicture(stepping);
    drawDisplay();
    frameClock.tickAt(showSeconds);
    glFlush();
    SDL_GL_SwapBuffers();

    const double wall = currentSeconds();
    if (wall > lastFrameWall)
        framesPerSecond = 0.9 * framesPerSecond + 0.1 / (wall - lastFrameWall);
    lastFrameWall = wall;

    if (savedAtNanoseconds >= 0) {
        const double latency = double(wallClockNanoseconds() - savedAtNanoseconds) * 1e-9;
        char text[96];
        std::snprintf(text, sizeof text, "the change is on screen %.3f s after it was saved", latency);
        say(text);
        savedAtNanoseconds = -1;
    }
    if (!goesOn)
        showEnded();
}

int SeekingPlayer::run(Uint32 videoFlags)
{
    if (!openPlayerWindow(videoFlags))
        return 1;
    open();
    const int status = playFromStart();
    close();
    shutDown();
    releaseShow();
    return status;
}

void SeekingPlayer::open()
{
    active = this;
    SDL_SetEventFilter(&SeekingPlayer::eventFilter);
    if (options.author)
        SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
    musicPlayer.sound.setHeld(true);
    goToFrame(0);
    if (!showRead && options.author)
        say("data\\globals.ksc cannot be read: waiting for it");
}

// Goes to the --start place and plays until a quit (or the show's end,
// without authoring). Returns the exit status.
int SeekingPlayer::playFromStart()
{
    double start = 0.0;
    if (!resolveStart(start) && (showRead || !options.author)) {
        std::fprintf(stderr,
                     "--start %s: no such time (seconds, or minutes:seconds) and no scene of that "
                     "name in the order\n",
                     options.start.c_str());
        return 2;
    }
    if (start > 0.0)
        startAt(start);
    while (!quitRequested && !(ended && !options.author))
        runFrame();
    return 0;
}

// The display's font goes while the GL context is there; no event reaches
// the player after.
void SeekingPlayer::close()
{
    display.release();
    SDL_SetEventFilter(nullptr);
    SDL_EnableKeyRepeat(0, 0);
    active = nullptr;
}
