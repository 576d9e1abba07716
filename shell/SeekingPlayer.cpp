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
#include "base/FramePacer.h"
#include "base/ShowTime.h"
#include "sequence/DemoSequence.h"
#include "sequence/MusicPlayer.h"
#include "sequence/ScreenOverlay.h"
#include "sequence/ShowRun.h"
#include "shell/FramePacing.h"
#include "shell/Player.h"

namespace {

constexpr int fps = seekFramesPerSecond;
constexpr size_t syncsShown = 6;
constexpr size_t messagesKept = 6;
// Wall time a pass of the frame loop gives a seek under way before it draws
// what the seek reached: a long seek, or one whose key is held, never stops
// the picture.
constexpr double seekSliceSeconds = 0.05;
// A show without music has no end (it plays its first scene until Return
// moves it on): a seek goes at most this far in.
constexpr int64_t furthestFrameWithoutEnd = int64_t(10 * 60) * fps;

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
std::string cutModuleNote(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const uint64_t length = moduleLengthFromHeaders(bytes);
    if (length <= bytes.size())
        return "";
    char note[160];
    std::snprintf(note, sizeof note,
                  " is cut short: %zu of the %llu bytes its headers give; it plays as far as it goes",
                  bytes.size(), static_cast<unsigned long long>(length));
    return path + note;
}

// What a changed file tells before the show is read again: why it no longer
// reads as its kind (empty when it does, or when it is not `judged`), and for
// the show's module, whether it is cut short. The module is read once for both.
struct ChangedFile {
    std::string why;
    std::string cut;
};

ChangedFile lookAtChangedFile(const std::string& path, bool judged)
{
    ChangedFile file;
    if (judged && !openRegularFile(path)) {
        file.why = "cannot be opened";
    } else if (isShowModule(path)) {
        std::vector<uint8_t> bytes;
        const bool read = readFileBytes(path, bytes, SoundSystem::maxModuleBytes);
        if (judged && (!read || !SoundSong::fromBytes(bytes)))
            file.why = "is no module the player can read";
        else if (read)
            file.cut = cutModuleNote(path, bytes);
    } else if (judged && Texture::hasReaderFor(path)) {
        Texture image;
        if (!image.loadImage(path))
            file.why = "is no image the player can read";
    } else if (judged && lowerCaseExtension(path) == "md3") {
        Md3Model model;
        if (model.loadFile(path) != Md3Model::loaded)
            file.why = "is no model the player can read";
    }
    // Scripts and the other text files always read, line by line.
    return file;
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

// Whether a seek goes on after the events that came: not after a quit.
bool noQuitAfterLook()
{
    SDL_PumpEvents();
    return !quitRequested;
}

}  // namespace

SeekingPlayer* SeekingPlayer::active = nullptr;

// A quit is taken as soon as SDL reads it, also while a seek steps the show
// (it looks at the events every so often); the other keys wait in the queue
// for the frame loop, so none acts on the show half-way through a step.
int SeekingPlayer::eventFilter(const SDL_Event* event)
{
    if (event->type == SDL_QUIT ||
        (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_ESCAPE))
        quitRequested = true;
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
    seekTarget = std::max<int64_t>(frame, 0);
    steppedOnly = false;
    stepTowardTarget(noQuitAfterLook);
}

// The last frame a seek goes to: the show's end, or as far as a seek goes
// in a show without one.
int64_t SeekingPlayer::lastSeekFrame() const
{
    const int64_t showFrames = timeline.framesOfShow();
    return showFrames >= 0 ? showFrames : furthestFrameWithoutEnd;
}

// Where the seek keys count from: the target of the seek under way, so that
// keys pressed before it got there add up.
double SeekingPlayer::seekBase() const
{
    return isSeeking() ? double(seekTarget) / fps : showSeconds;
}

void SeekingPlayer::seekTo(double seconds)
{
    const double frame = std::round(std::max(seconds, 0.0) * fps);
    seekTarget = frame < double(lastSeekFrame()) ? int64_t(frame) : lastSeekFrame();
}

void SeekingPlayer::seekWithKey(SDLKey key, double seconds)
{
    seekKey = key;
    seekTo(seconds);
}

// While a seek key is held, the show stays where its seeks land instead of
// playing on between them: the next one steps on from there.
bool SeekingPlayer::seekKeyHeld() const
{
    if (seekKey == SDLK_UNKNOWN)
        return false;
    const Uint8* keys = SDL_GetKeyState(nullptr);
    return keys && keys[seekKey];
}

// The start of a seek that cannot go on from where the show stands.
void SeekingPlayer::readForSeek()
{
    showRead = readShowAfresh(timeline, fps);
    cursor = std::make_unique<TimelineCursor>(timeline);
    words = SyncWords(orderNames());
    stepped = FastForward();
    steppedOnly = true;
    ended = false;
    recentSyncs.clear();
    // The show just read may end sooner.
    seekTarget = std::min(seekTarget, lastSeekFrame());
}

// Steps the show toward the seek's target while `goOn` lets it, and lands
// there once it reaches it (or the show's end). A show that nothing but
// stepping moved since it was read steps on from where it stands when the
// target lies ahead; otherwise it is read afresh and stepped from frame 0.
void SeekingPlayer::stepTowardTarget(const std::function<bool()>& goOn)
{
    if (!steppedOnly || seekTarget < stepped.frames)
        readForSeek();
    stepped = fastForward(stepped, seekTarget, fps, *cursor, goOn);
    showSeconds = double(stepped.frames) / fps;
    if (stepped.frames == seekTarget || stepped.showEnded)
        land();
}

void SeekingPlayer::land()
{
    seekTarget = -1;
    handBackFreedMemory();
    ended = stepped.showEnded;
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
    musicPlayer.sound.setHeld(paused || holding);
}

void SeekingPlayer::hold(bool on)
{
    holding = on;
    pause(paused);
}

void SeekingPlayer::showEnded()
{
    ended = true;
    // Without authoring the run ends here; the author may still want to
    // look at the last picture or go back.
    if (options.author)
        pause(true);
}

// The scene that plays at frame `frame`: the one the timeline has there
// (a scene's first frame is the step that moves to it, which the stepping
// before it has not made yet), or, without music, the one current.
std::string SeekingPlayer::sceneAtFrame(int64_t frame) const
{
    int32_t slot = demoSequence.current ? demoSequence.orderIndex : -1;
    for (const ShowTimeline::SceneBand& band : timeline.sceneBands())
        if (band.firstStep <= frame && (band.endStep < 0 || frame < band.endStep))
            slot = band.slot;
    return words.sceneLabel(slot);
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
    // Goes on from the show open() read.
    seekTo(seconds);
    stepTowardTarget(noQuitAfterLook);
    const char* start = options.start.c_str();
    if (isSeeking()) {
        std::fprintf(stderr, "--start %s: stopped at %.2f s by a quit, on the way to %.2f s\n",
                     start, showSeconds, double(seekTarget) / fps);
        return;
    }
    if (ended) {
        std::fprintf(stderr, "--start %s: the show ends at %.2f s\n", start, showSeconds);
        return;
    }
    const int64_t frame = stepped.frames;
    if (timeline.framesOfShow() < 0 && frame == furthestFrameWithoutEnd && seconds * fps > frame)
        std::fprintf(stderr,
                     "--start %s: the show has no music and no end: a start goes at most %lld "
                     "minutes in\n",
                     start, static_cast<long long>(furthestFrameWithoutEnd / fps / 60));
    std::fprintf(stderr, "starting at %.2f s (frame %lld) in scene %s\n", showSeconds,
                 static_cast<long long>(frame), sceneAtFrame(frame).c_str());
}

void SeekingPlayer::handleKey(SDLKey key)
{
    if (key == SDLK_ESCAPE) {
        quitRequested = true;
        return;
    }
    if (!options.author) {
        steppedOnly = false;
        handlePlayerKey(key);
        return;
    }
    const double from = seekBase();
    switch (key) {
    case SDLK_SPACE:
        if (ended && paused)
            seekTo(0.0);
        pause(!paused);
        break;
    case SDLK_PERIOD: stepRequested = paused; break;
    case SDLK_LEFT: seekWithKey(key, from - 1.0); break;
    case SDLK_RIGHT: seekWithKey(key, from + 1.0); break;
    case SDLK_DOWN: seekWithKey(key, timeline.patternStartFrom(from, -1)); break;
    case SDLK_UP: seekWithKey(key, timeline.patternStartFrom(from, 1)); break;
    case SDLK_PAGEUP: seekWithKey(key, timeline.sceneStartFrom(from, -1)); break;
    case SDLK_BACKSPACE: seekWithKey(key, timeline.sceneStartFrom(from, 0)); break;
    case SDLK_PAGEDOWN: seekWithKey(key, timeline.sceneStartFrom(from, 1)); break;
    case SDLK_HOME: seekWithKey(key, 0.0); break;
    case SDLK_LEFTBRACKET: loopStart = from; break;
    case SDLK_RIGHTBRACKET: loopEnd = from; break;
    case SDLK_l: toggleLoop(); break;
    case SDLK_h: displayOn = !displayOn; break;
    default:
        steppedOnly = false;
        handlePlayerKey(key);
        break;
    }
}

void SeekingPlayer::toggleLoop()
{
    if (looping) {
        looping = false;
        return;
    }
    const std::string why = whyNoLoop();
    if (!why.empty()) {
        say("L: " + why);
        return;
    }
    looping = true;
    seekTo(loopStart);
}

// Why the marks make no loop; empty when they make one.
std::string SeekingPlayer::whyNoLoop() const
{
    char text[160];
    if (loopStart < 0.0 && loopEnd < 0.0)
        return "no loop marks: [ sets the loop's start, ] its end";
    if (loopStart < 0.0)
        return "the loop has no start: [ sets it";
    if (loopEnd < 0.0)
        return "the loop has no end: ] sets it";
    if (loopEnd == loopStart) {
        std::snprintf(text, sizeof text,
                      "the loop's start [ and end ] are both at %.2f s: it plays nothing",
                      loopStart);
        return text;
    }
    if (loopEnd < loopStart) {
        std::snprintf(text, sizeof text,
                      "the loop's end ] (%.2f s) must come after its start [ (%.2f s)", loopEnd,
                      loopStart);
        return text;
    }
    return "";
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
        seekTo(loopStart);
}

void SeekingPlayer::noteSyncs(size_t firstEntry)
{
    const std::vector<ShowTimeline::Entry>& entries = timeline.entries();
    for (size_t k = firstEntry; k < cursor->nextEntry() && k < entries.size(); ++k)
        recentSyncs.push_back(describeSync(entries[k], words));
    while (recentSyncs.size() > syncsShown)
        recentSyncs.pop_front();
}

// The module frame up to which the frame drawn now hands values on. The music
// plays from the show's time when it is let go, behind the output's queue of
// the silence held before, so while it plays the values run the sync delay
// behind the show's clock, as the real-time player's run behind their
// render. Paused, nothing is heard: a step hands on what its time reached.
uint64_t SeekingPlayer::syncFrame() const
{
    const double behind = paused ? 0.0 : musicPlayer.syncDelay().total();
    return uint64_t(std::max(0.0, showSeconds - behind) * ShowTimeline::rate);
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
    cursor->queueArrivedBy(syncFrame(), musicPlayer);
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
    status.syncDelay = musicPlayer.syncDelay();
    status.lastSyncs.assign(recentSyncs.begin(), recentSyncs.end());
    status.messages.assign(messages.begin(), messages.end());
    if (isSeeking()) {
        char going[64];
        std::snprintf(going, sizeof going, "going to %.2f s", double(seekTarget) / fps);
        status.messages.push_back(going);
    } else if (ended) {
        status.messages.push_back("the show has ended: Space plays it again from the start");
    }
    display.draw(status, timeline, words);
}

// The show's time and frame in the window's title too, where tools that
// drive the player (and authors with the display off) can read it.
void SeekingPlayer::showStatusInTitle()
{
    if (!options.author)
        return;
    char text[128];
    std::snprintf(text, sizeof text, "Kestova - frame %lld, %.2f s, %s",
                  static_cast<long long>(std::llround(showSeconds * fps)), showSeconds,
                  isSeeking() ? "seeking" : paused ? "paused" : "playing");
    if (text == title)
        return;
    title = text;
    SDL_WM_SetCaption(title.c_str(), nullptr);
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
    std::vector<std::string> cutNotes;
    for (const std::string& path : changed) {
        const ChangedFile file = lookAtChangedFile(path, showRead);
        if (!file.why.empty()) {
            say(path + " " + file.why + ": the last good show plays on");
            showFiles.acceptChanges();
            return;
        }
        if (!file.cut.empty())
            cutNotes.push_back(file.cut);
    }
    std::string names;
    for (const std::string& path : changed)
        names += (names.empty() ? "" : ", ") + path;
    for (const std::string& cut : cutNotes)
        say(cut);
    say("reading the show again: " + names + " changed");
    ++reloads;
    savedAtNanoseconds = newestStamp(changed);
    const bool wasEnded = ended;
    // A seek under way still goes where its keys said, in the show as saved.
    goToFrame(isSeeking() ? seekTarget : std::llround(showSeconds * fps));
    if (!showRead)
        say("data\\globals.ksc cannot be read: waiting for it");
    else if (wasEnded && !ended)
        pause(true);
}

// The keys that came since the last pass. Key repeat adds one more at
// most every repeat interval, so taking them all ends.
void SeekingPlayer::takeKeys()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN)
            handleKey(event.key.keysym.sym);
    }
}

void SeekingPlayer::runFrame()
{
    takeKeys();
    lookAtFiles();
    // The show stays where it stands while a seek is under way and while
    // its key is held; otherwise its time runs on (or a loop goes back).
    const bool held = isSeeking() || seekKeyHeld();
    if (held != holding)
        hold(held);
    if (!held)
        advanceTime();
    if (isSeeking()) {
        const double sliceEnd = currentSeconds() + seekSliceSeconds;
        stepTowardTarget([sliceEnd] { return noQuitAfterLook() && currentSeconds() < sliceEnd; });
    }
    if (!isSeeking() && !seekKeyHeld())
        seekKey = SDLK_UNKNOWN;
    const bool stepping = !held && !isSeeking() && (!paused || stepRequested);
    stepRequested = false;
    // A frame stepped in real time leaves the capture's steps: a seek from
    // here reads the show afresh. Until then the clock stays at the step's.
    if (stepping)
        steppedOnly = false;
    const double taking = heardClockSeconds();
    const bool goesOn = drawPicture(stepping);
    drawDisplay();
    showStatusInTitle();
    if (!steppedOnly)
        frameClock.tickAt(showSeconds);
    showFrame();
    musicPlayer.notePictureTime(heardClockSeconds() - taking);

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
    if (!openPlayerWindow(videoFlags, options))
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
    seekTarget = -1;
    steppedOnly = false;
    holding = false;
    SDL_SetEventFilter(&SeekingPlayer::eventFilter);
    if (options.author)
        SDL_EnableKeyRepeat(SDL_DEFAULT_REPEAT_DELAY, SDL_DEFAULT_REPEAT_INTERVAL);
    musicPlayer.sound.setHeld(true);
    goToFrame(0);
    if (!showRead && options.author)
        say("data\\globals.ksc cannot be read: waiting for it");
}

bool SeekingPlayer::startWhereTold()
{
    double start = 0.0;
    if (!resolveStart(start) && (showRead || !options.author)) {
        std::fprintf(stderr,
                     "--start %s: no such time (seconds, or minutes:seconds) and no scene of that "
                     "name in the order\n",
                     options.start.c_str());
        return false;
    }
    if (start > 0.0)
        startAt(start);
    return true;
}

// Goes to the --start place and plays until a quit (or the show's end,
// without authoring). Returns the exit status.
int SeekingPlayer::playFromStart()
{
    if (!startWhereTold())
        return 2;
    FramePacer pacer(framePacing());
    while (!quitRequested && !(ended && !options.author)) {
        pacer.waitForFrame();
        runFrame();
    }
    return 0;
}

// The frame cap the options ask for; in authoring mode the player also says
// whether the driver granted vsync and what the cap is.
double SeekingPlayer::framePacing()
{
    const bool capsAtRefresh = options.maxFps == 0 && options.capAtRefresh;
    const double refreshRate = capsAtRefresh ? displayRefreshRate() : 0.0;
    const double cap = frameRateCap(options, refreshRate);
    if (options.author) {
        const int swapInterval = options.vsync ? grantedSwapInterval() : -1;
        for (const std::string& note : pacingNotes(options, cap, refreshRate, swapInterval))
            say(note);
    }
    return cap;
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
