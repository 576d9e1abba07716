#include "shell/AuthorDisplay.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "scene/ScreenSpace.h"

namespace {

// Status block: text two pixels per dot, read from a normal sitting distance.
constexpr int margin = 8;
constexpr int blockPadding = 6;
constexpr int blockScale = 2;
constexpr size_t shownSyncs = 4;     // the newest few are what the author follows
constexpr size_t shownMessages = 3;

// Strip, in pixels from the viewport's bottom edge.
constexpr int stripHeight = 52;
constexpr int bandBottomGap = 10;
constexpr int bandHeight = 24;
constexpr int tickAbove = 8;        // a value's tick rises this far above the bands
constexpr int tickBelow = 6;        // and reaches this far into them
constexpr int sceneTickAbove = 14;  // a value 0 rises higher and crosses the bands

constexpr HudColour backing{0.0f, 0.0f, 0.0f, 0.6f};
constexpr HudColour textColour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr HudColour syncColour{0.75f, 0.85f, 1.0f, 1.0f};
constexpr HudColour pausedColour{1.0f, 0.85f, 0.2f, 1.0f};
constexpr HudColour loopColour{0.35f, 0.95f, 0.45f, 1.0f};
constexpr HudColour loopShade{0.35f, 0.95f, 0.45f, 0.25f};
constexpr HudColour warningColour{1.0f, 0.55f, 0.2f, 1.0f};
constexpr HudColour bandColours[2] = {{0.24f, 0.38f, 0.66f, 0.9f}, {0.14f, 0.24f, 0.45f, 0.9f}};
constexpr HudColour tickColour{0.92f, 0.92f, 0.92f, 1.0f};
constexpr HudColour sceneTickColour{1.0f, 0.35f, 0.3f, 1.0f};
constexpr HudColour cursorColour{1.0f, 1.0f, 0.2f, 1.0f};

struct StatusLine {
    std::string text;
    HudColour colour;
};

// Window pixels with y down, plain untextured blending over the frame.
void beginDisplayState(int width, int height, GLfloat savedColour[4])
{
    beginWindowPixels(width, height, savedColour);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Seconds the caller gives, kept to what the display can print and convert
// to whole numbers: no NaN, no negative time, no overflowing frame count.
double shownSeconds(double seconds)
{
    constexpr double longest = 1.0e7;  // almost four months
    return std::isfinite(seconds) ? std::clamp(seconds, 0.0, longest) : 0.0;
}

std::string clockText(double seconds)
{
    const long centis = std::lround(shownSeconds(seconds) * 100.0);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld.%02ld", centis / 6000, centis / 100 % 60,
                  centis % 100);
    return text;
}

// The time and, for a show planned at a frame rate, the frame shown at it.
std::string timeLine(double seconds, int fps)
{
    std::string line = clockText(seconds);
    if (fps != ShowTimeline::byRow) {
        const double frame = std::floor(shownSeconds(seconds) * fps + 1e-6);
        line += "  frame " + std::to_string(int64_t(frame));
    }
    return line;
}

std::string formatted(const char* format, double a, double b = 0.0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string playState(const AuthorStatus& status)
{
    return status.paused ? "PAUSED" : "PLAYING";
}

std::string loopState(const AuthorStatus& status)
{
    if (!status.looping)
        return "";
    if (status.loopStart < 0.0 || status.loopEnd < 0.0)
        return "LOOP";
    return formatted("LOOP %.2f - %.2f s", status.loopStart, status.loopEnd);
}

long wholeMilliseconds(double seconds)
{
    return std::lround(seconds * 1000.0);
}

}  // namespace

std::string syncDelayLine(const SyncDelay& delay)
{
    const long set = wholeMilliseconds(delay.setSeconds);
    char text[96];
    std::snprintf(text, sizeof text, "audio delay %ld ms (%ld output %c %ld set - %ld drawing)",
                  wholeMilliseconds(delay.total()), wholeMilliseconds(delay.outputSeconds),
                  set < 0 ? '-' : '+', std::labs(set), wholeMilliseconds(delay.drawingSeconds));
    return text;
}

namespace {

// The last `count` of `lines`.
std::vector<std::string> newest(const std::vector<std::string>& lines, size_t count)
{
    const size_t skipped = lines.size() > count ? lines.size() - count : 0;
    return std::vector<std::string>(lines.begin() + std::ptrdiff_t(skipped), lines.end());
}

std::vector<StatusLine> statusLines(const AuthorStatus& status, const ShowTimeline& timeline)
{
    std::vector<StatusLine> lines = {
        {timeLine(status.showSeconds, timeline.framesPerSecond()), textColour},
        {formatted("%.1f fps", status.framesPerSecond), textColour},
        {status.slot < 0 ? "no scene" : "slot " + std::to_string(status.slot) + "  " + status.sceneName,
         textColour},
        {"pattern " + std::to_string(status.pattern) + "  row " + std::to_string(status.row),
         textColour},
        {playState(status), status.paused ? pausedColour : textColour},
        {syncDelayLine(status.syncDelay), textColour},
    };
    if (status.looping)
        lines.push_back({loopState(status), loopColour});
    for (const std::string& sync : newest(status.lastSyncs, shownSyncs))
        lines.push_back({sync, syncColour});
    for (const std::string& message : newest(status.messages, shownMessages))
        lines.push_back({message, warningColour});
    return lines;
}

// `text` cut to the glyphs that fit in `width` pixels at `scale`.
std::string fitted(const std::string& text, int width, int scale)
{
    const int fit = (width + (HudFont::advance - HudFont::glyphWidth) * scale) /
                    (HudFont::advance * scale);
    return fit <= 0 ? std::string() : text.substr(0, size_t(fit));
}

double bandEndSeconds(const ShowTimeline& timeline, const ShowTimeline::SceneBand& band,
                      double span)
{
    return band.endStep < 0 ? span : timeline.secondsOfStep(band.endStep);
}

void emitBands(const ShowTimeline& timeline, const TimelineStrip& strip)
{
    const std::vector<ShowTimeline::SceneBand> bands = timeline.sceneBands();
    for (size_t i = 0; i < bands.size(); ++i) {
        const double start = timeline.secondsOfStep(bands[i].firstStep);
        const double end = bandEndSeconds(timeline, bands[i], strip.spanSeconds);
        emitHudRect(strip.xOfSeconds(start), strip.bandTop, strip.xOfSeconds(end), strip.bandBottom,
                 bandColours[i % 2]);
    }
}

// The looped stretch shaded over the bands, between two marks.
void emitLoopMarks(double start, double end, const TimelineStrip& strip)
{
    const int from = strip.xOfSeconds(start);
    const int to = strip.xOfSeconds(end);
    emitHudRect(from, strip.bandTop - sceneTickAbove, to, strip.bandBottom, loopShade);
    emitHudRect(from - 1, strip.top + 2, from + 1, strip.bottom - 2, loopColour);
    emitHudRect(to - 1, strip.top + 2, to + 1, strip.bottom - 2, loopColour);
}

// A tick at the step that handles each value; a value 0 changes the scene
// there, so its tick crosses the bands.
void emitTicks(const ShowTimeline& timeline, const TimelineStrip& strip)
{
    for (const ShowTimeline::Entry& entry : timeline.entries()) {
        const int x = strip.xOfSeconds(timeline.secondsOfStep(entry.step));
        if (entry.value == 0)
            emitHudRect(x - 1, strip.bandTop - sceneTickAbove, x + 2, strip.bandBottom, sceneTickColour);
        else
            emitHudRect(x, strip.bandTop - tickAbove, x + 1, strip.bandTop + tickBelow, tickColour);
    }
}

}  // namespace

int TimelineStrip::xOfSeconds(double seconds) const
{
    const double fraction = std::clamp(shownSeconds(seconds) / spanSeconds, 0.0, 1.0);
    return left + int(std::lround(fraction * (right - left)));
}

double TimelineStrip::secondsAtX(int x) const
{
    if (right <= left)
        return 0.0;
    return std::clamp(double(x - left) / (right - left), 0.0, 1.0) * spanSeconds;
}

TimelineStrip timelineStrip(int width, int height, const ShowTimeline& timeline)
{
    TimelineStrip strip;
    strip.left = margin;
    strip.right = std::max(margin, width - margin);
    strip.bottom = height;
    strip.top = height - stripHeight;
    strip.bandBottom = height - bandBottomGap;
    strip.bandTop = strip.bandBottom - bandHeight;
    // A module that failed to read has no length: the strip still shows.
    strip.spanSeconds = timeline.lengthSeconds() > 0.0 ? timeline.lengthSeconds() : 1.0;
    return strip;
}

void AuthorDisplay::draw(const AuthorStatus& status, const ShowTimeline& timeline,
                         const SyncWords& words)
{
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    if (width <= 0 || height <= 0)
        return;
    GLfloat savedColour[4];
    beginDisplayState(width, height, savedColour);
    drawStrip(status, timeline, words, timelineStrip(width, height, timeline));
    drawStatusBlock(status, timeline, width);
    endWindowPixels(savedColour);
}

void AuthorDisplay::drawStatusBlock(const AuthorStatus& status, const ShowTimeline& timeline,
                                    int width)
{
    const int textWidthLimit = width - 2 * (margin + blockPadding);
    std::vector<StatusLine> lines = statusLines(status, timeline);
    int widest = 0;
    for (StatusLine& line : lines) {
        line.text = fitted(line.text, textWidthLimit, blockScale);
        widest = std::max(widest, HudFont::textWidth(line.text, blockScale));
    }
    const int lineHeight = HudFont::lineHeight(blockScale);
    fillHudRect(margin, margin, margin + widest + 2 * blockPadding,
             margin + int(lines.size()) * lineHeight + 2 * blockPadding, backing);
    int y = margin + blockPadding;
    for (const StatusLine& line : lines) {
        font.drawText(margin + blockPadding, y, line.text, blockScale, line.colour);
        y += lineHeight;
    }
}

// Backing, bands, loop and ticks go in one batch of quads, the names over
// them and the cursor over everything.
void AuthorDisplay::drawStrip(const AuthorStatus& status, const ShowTimeline& timeline,
                              const SyncWords& words, const TimelineStrip& strip)
{
    glBegin(GL_QUADS);
    emitHudRect(0, strip.top, strip.right + margin, strip.bottom, backing);
    emitBands(timeline, strip);
    if (status.looping && status.loopStart >= 0.0 && status.loopEnd >= 0.0)
        emitLoopMarks(status.loopStart, status.loopEnd, strip);
    emitTicks(timeline, strip);
    glEnd();
    drawBandNames(timeline, words, strip);
    const int now = strip.xOfSeconds(status.showSeconds);
    fillHudRect(now - 1, strip.top + 1, now + 2, strip.bottom - 1, cursorColour);
}

// A name goes in its band at the larger size that fits, else the smaller,
// else not at all.
void AuthorDisplay::drawBandNames(const ShowTimeline& timeline, const SyncWords& words,
                                  const TimelineStrip& strip)
{
    for (const ShowTimeline::SceneBand& band : timeline.sceneBands()) {
        const int from = strip.xOfSeconds(timeline.secondsOfStep(band.firstStep));
        const int to = strip.xOfSeconds(bandEndSeconds(timeline, band, strip.spanSeconds));
        const std::string name = words.sceneName(band.slot);
        for (int scale = 2; scale >= 1; --scale) {
            const int glyphsHigh = HudFont::glyphHeight * scale;
            if (HudFont::textWidth(name, scale) + 2 * blockPadding > to - from)
                continue;
            const int y = strip.bandTop + (strip.bandBottom - strip.bandTop - glyphsHigh) / 2;
            font.drawText(from + blockPadding, y, name, scale, textColour);
            break;
        }
    }
}
