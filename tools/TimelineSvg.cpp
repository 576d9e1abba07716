/*
 * Draws a sync timeline as an SVG picture held in one string, in two passes. layOut first turns
 * steps into pixels, packs the labels into rows and, once the row counts are known, stacks the
 * parts from top to bottom. bandsPart, ticksPart and axisPart then only read the finished Picture
 * and return markup, which timelineSvg joins in painting order. The picture keeps pointers to the
 * timeline's entries, so the timeline has to stay unchanged until the markup is built. Names and
 * labels pass through escapeXml on their way into the markup.
 */
#include "TimelineSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double pixelsPerSecond = 10.0;
constexpr double shortestPlot = 400.0;  // pixels a short module still gets
constexpr double left = 40.0;
constexpr double rightRoom = 240.0;     // labels run on past the show's end
constexpr double charWidth = 6.6;       // of the 11-pixel monospace labels
constexpr double laneHeight = 14.0;
constexpr double labelGap = 6.0;        // pixels between labels of one row
constexpr double bandHeight = 36.0;
constexpr const char* bandFills[2] = {"#3d61a8", "#253d73"};

// Rows of labels: each goes in the first row where it clears the one before.
class LabelRows {
public:
    // Returns the row and reserves its space. A label of 10 characters at x 40 ends at 40 + 66 + 6
    // = 112, so one at 100 opens row 1 and one at 112 fits in row 0 again. Callers pass the byte
    // count, which for UTF-8 is at least the number of characters, so accented names reserve spare
    // room rather than overlap.
    size_t place(double from, size_t chars)
    {
        const double to = from + double(chars) * charWidth + labelGap;
        for (size_t row = 0; row < ends.size(); ++row) {
            if (ends[row] <= from) {
                ends[row] = to;
                return row;
            }
        }
        ends.push_back(to);
        return ends.size() - 1;
    }
    size_t count() const { return ends.size(); }

private:
    std::vector<double> ends;
};

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Seconds between axis marks: the first of the usual steps that leaves
// room for a label.
double axisStep(double scale)
{
    // A label gets at least 60 pixels. At 10 pixels a second, 5 s gives only 50, so the marks
    // stand 10 s apart; at 20 pixels a second 5 s gives 100 and is taken, as 2 s gives only 40.
    for (const double step : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0})
        if (step * scale >= 60.0)
            return step;
    return 120.0;
}

std::string secondsText(double seconds)
{
    char text[32];
    // %g drops trailing zeros, so the axis reads "10 s" and "0.5 s" rather than "10.0 s".
    std::snprintf(text, sizeof text, "%g s", std::round(seconds * 10.0) / 10.0);
    return text;
}

// Scale and plot width have to be set before x() is called; the vertical positions depend on the
// row counts and are filled in last.
struct Layout {
    double scale;  // pixels per second
    double plotWidth;
    double labelTop;
    double bandTop;
    double nameTop;  // names too wide for their band go in rows under it
    double axisY;
    double patternTop;
    double height;

    double x(double seconds) const { return left + seconds * scale; }
};

struct PlacedLabel {
    double x;
    size_t row;
    std::string text;
    std::string tooltip;
};

struct Band {
    double from, to;
    std::string name;
    bool nameInside;
    // Counts only when nameInside is false; otherwise it stays 0 and is not read.
    size_t nameRow;
};

struct Picture {
    Layout layout;
    std::vector<Band> bands;
    std::vector<PlacedLabel> ticks;
    // Runs parallel to ticks: both get one element per entry in the same pass, and ticksPart reads
    // them with one index.
    std::vector<const ShowTimeline::Entry*> tickEntries;
    std::vector<PlacedLabel> patterns;
    size_t tickRows, nameRows, patternRows;
};

// The time written here is the sync event's own, from its sample frame, while the tick is drawn at
// the time of the step that handles it; the two can differ.
std::string tickTooltip(const ShowTimeline::Entry& entry, const SyncWords& words)
{
    const SyncEvent& sync = entry.sync;
    char where[128];
    std::snprintf(where, sizeof where, "%.4f s, order %d, pattern %d, row %d, channel %d: ",
                  double(sync.frame) / ShowTimeline::rate, sync.order, sync.pattern, sync.row,
                  sync.channel);
    return SyncWords::command(entry.value) + " at " + where + words.whatItDoes(entry);
}

Picture layOut(const ShowTimeline& timeline, const TimelineLabels& labels)
{
    Picture picture{};
    Layout& layout = picture.layout;
    // Keeps the division below from meeting a length of zero.
    const double length = std::max(timeline.lengthSeconds(), 0.001);
    // A 20 s module is stretched to 400 / 20 = 20 pixels a second; from 40 s on, the 10 pixels a
    // second hold and the plot grows with the length.
    layout.scale = std::max(pixelsPerSecond, shortestPlot / length);
    layout.plotWidth = length * layout.scale;

    LabelRows tickRows;
    const std::vector<ShowTimeline::Entry>& entries = timeline.entries();
    for (const ShowTimeline::Entry& entry : entries) {
        const double x = layout.x(timeline.secondsOfStep(entry.step));
        const std::string text = labels.words.tickLabel(entry);
        picture.ticks.push_back({x, tickRows.place(x, text.size()), text,
                                 tickTooltip(entry, labels.words)});
        picture.tickEntries.push_back(&entry);
    }
    picture.tickRows = tickRows.count();

    LabelRows nameRows;
    for (const ShowTimeline::SceneBand& band : timeline.sceneBands()) {
        Band drawn{};
        drawn.from = layout.x(timeline.secondsOfStep(band.firstStep));
        // A negative endStep means the band has no end step, so it runs to the end of the plot.
        drawn.to = band.endStep < 0 ? layout.x(length) : layout.x(timeline.secondsOfStep(band.endStep));
        drawn.name = labels.words.sceneName(band.slot);
        // The 8 pixels are margin around the name: ten characters need 66 + 8 = 74 pixels, which
        // is a band of 7.4 s at 10 pixels a second.
        drawn.nameInside = double(drawn.name.size()) * charWidth + 8.0 <= drawn.to - drawn.from;
        if (!drawn.nameInside)
            drawn.nameRow = nameRows.place(drawn.from, drawn.name.size());
        picture.bands.push_back(drawn);
    }
    picture.nameRows = nameRows.count();

    LabelRows patternRows;
    int32_t shownOrder = -1;
    for (const ShowTimeline::Entry& entry : entries) {
        // Compares with the previous entry only, so an order position that comes round again after
        // another one gets a new label.
        if (entry.sync.order == shownOrder)
            continue;
        shownOrder = entry.sync.order;
        const double x = layout.x(timeline.secondsOfStep(entry.step));
        const std::string text = "order " + std::to_string(entry.sync.order) + ": pattern " +
                                 std::to_string(entry.sync.pattern);
        picture.patterns.push_back({x, patternRows.place(x, text.size()), text,
                                    text + ", first sync value at row " +
                                        std::to_string(entry.sync.row)});
    }
    picture.patternRows = patternRows.count();

    layout.labelTop = 40.0;
    // Each position builds on the one above it. With two tick rows, no name row and one pattern
    // row: bandTop 40 + 28 + 14 = 82, nameTop 122, axisY 130, patternTop 160 and height 190.
    layout.bandTop = layout.labelTop + double(picture.tickRows) * laneHeight + 14.0;
    layout.nameTop = layout.bandTop + bandHeight + 4.0;
    layout.axisY = layout.nameTop + double(picture.nameRows) * laneHeight + 8.0;
    layout.patternTop = layout.axisY + 30.0;
    layout.height = layout.patternTop + double(picture.patternRows) * laneHeight + 16.0;
    return picture;
}

// Text whose top sits at `top` (SVG places text by its baseline).
std::string textAt(double x, double top, const std::string& text, const char* attributes = "")
{
    // The attributes follow the closing quote directly, so they must begin with a space of their
    // own, unlike those given to line(). They go in unescaped; only the text is escaped here, so
    // callers pass it raw.
    return "<text x=\"" + number(x) + "\" y=\"" + number(top + 10.0) + "\"" + attributes + ">" +
           escapeXml(text) + "</text>\n";
}

std::string line(double x1, double y1, double x2, double y2, const char* attributes)
{
    return "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) +
           "\" y2=\"" + number(y2) + "\" " + attributes + "/>\n";
}

std::string bandsPart(const Picture& picture, const std::string& noScenes)
{
    const Layout& layout = picture.layout;
    std::string svg = "<g class=\"scenes\">\n";
    // Without bands a grey bar fills the plot's width and carries the reason, so the ticks still
    // have something to stand on.
    if (picture.bands.empty()) {
        svg += "<rect x=\"" + number(left) + "\" y=\"" + number(layout.bandTop) + "\" width=\"" +
               number(layout.plotWidth) + "\" height=\"" + number(bandHeight) + "\" fill=\"#888\"/>\n";
        svg += textAt(left + 6.0, layout.bandTop + 12.0, noScenes, " fill=\"#fff\"");
    }
    for (size_t i = 0; i < picture.bands.size(); ++i) {
        const Band& band = picture.bands[i];
        svg += "<rect x=\"" + number(band.from) + "\" y=\"" + number(layout.bandTop) +
               "\" width=\"" + number(band.to - band.from) + "\" height=\"" + number(bandHeight) +
               "\" fill=\"" + bandFills[i % 2] + "\"><title>" + escapeXml(band.name) +
               "</title></rect>\n";
        if (band.nameInside)
            svg += textAt(band.from + 4.0, layout.bandTop + 12.0, band.name, " fill=\"#fff\"");
        else
            svg += textAt(band.from, layout.nameTop + double(band.nameRow) * laneHeight, band.name,
                          " fill=\"#253d73\"");
    }
    return svg + "</g>\n";
}

// A tick rises from its band to its label; a value 0 crosses the band in red.
std::string ticksPart(const Picture& picture)
{
    const Layout& layout = picture.layout;
    std::string svg = "<g class=\"syncs\">\n";
    for (size_t i = 0; i < picture.ticks.size(); ++i) {
        const PlacedLabel& tick = picture.ticks[i];
        const bool sceneChange = picture.tickEntries[i]->value == 0;
        const double labelTop = layout.labelTop + double(tick.row) * laneHeight;
        svg += "<g class=\"sync\"><title>" + escapeXml(tick.tooltip) + "</title>\n";
        svg += line(tick.x, labelTop + 2.0, tick.x, layout.bandTop - 6.0, "stroke=\"#bbb\"");
        svg += sceneChange
                   ? line(tick.x, layout.bandTop - 6.0, tick.x, layout.bandTop + bandHeight,
                          "stroke=\"#d33\" stroke-width=\"2\"")
                   : line(tick.x, layout.bandTop - 6.0, tick.x, layout.bandTop + 8.0,
                          "stroke=\"#222\"");
        svg += textAt(tick.x + 2.0, labelTop, tick.text,
                      sceneChange ? " fill=\"#b00\"" : " fill=\"#222\"");
        svg += "</g>\n";
    }
    return svg + "</g>\n";
}

std::string axisPart(const Picture& picture, double length)
{
    const Layout& layout = picture.layout;
    std::string svg = "<g class=\"axis\">\n";
    svg += line(left, layout.axisY, layout.x(length), layout.axisY, "stroke=\"#222\"");
    const double step = axisStep(layout.scale);
    // The small allowance keeps a last mark that rounding pushes past the end: 3 * 0.1 comes out
    // slightly above 0.3 and would be lost on a 0.3 s module.
    for (int mark = 0; mark * step <= length + 1e-9; ++mark) {
        const double x = layout.x(mark * step);
        svg += line(x, layout.axisY, x, layout.axisY + 5.0, "stroke=\"#222\"");
        svg += textAt(x, layout.axisY + 6.0, secondsText(mark * step),
                      " text-anchor=\"middle\" fill=\"#222\"");
    }
    for (const PlacedLabel& pattern : picture.patterns) {
        const double top = layout.patternTop + double(pattern.row) * laneHeight;
        svg += "<g class=\"pattern\"><title>" + escapeXml(pattern.tooltip) + "</title>\n";
        svg += line(pattern.x, layout.axisY, pattern.x, top + 2.0, "stroke=\"#9a9\"");
        svg += textAt(pattern.x + 2.0, top, pattern.text, " fill=\"#363\"");
        svg += "</g>\n";
    }
    return svg + "</g>\n";
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the
// bytes there are not one (a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate, a code point past U+10FFFF).
size_t utf8SequenceLength(const std::string& text, size_t at)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    // Narrowed below for four lead bytes: E0 and F0 would otherwise admit overlong forms, ED
    // surrogates and F4 code points past U+10FFFF. So ED A0 80 is refused, as A0 lies above 9F.
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test has to come first: it ensures that the bytes read after it lie inside the
    // text.
    if (at + length > text.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    // U+FFFE and U+FFFF are no characters XML allows either.
    if (lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE)
        return 0;
    return length;
}

// XML 1.0 has no way to write most control characters, even as references.
bool xmlAllows(unsigned char c)
{
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}

// U+FFFD, the replacement character.
constexpr const char* replacement = "\xEF\xBF\xBD";

}  // namespace

// Escapes both kinds of quote, so the result fits attributes as well as element text. Apply it
// once only: a second pass would turn "&amp;" into "&amp;amp;".
std::string escapeXml(const std::string& text)
{
    std::string escaped;
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8SequenceLength(text, at);
        if (length == 0 || (length == 1 && !xmlAllows(static_cast<unsigned char>(text[at])))) {
            // Names come from the show's files as bytes: what XML cannot
            // hold shows as a replacement character, so the picture parses.
            escaped += replacement;
            // Steps on by a single byte, so a valid character after a broken sequence survives: E2
            // 82 followed by "A" gives two replacement characters and then the "A".
            ++at;
            continue;
        }
        const char c = text[at];
        // Only single-byte characters can need an entity; a longer sequence goes to the default
        // case, which copies all its bytes together.
        switch (length == 1 ? c : '\0') {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped.append(text, at, length); break;
        }
        at += length;
    }
    return escaped;
}

std::string timelineSvg(const ShowTimeline& timeline, const TimelineLabels& labels)
{
    const Picture picture = layOut(timeline, labels);
    const Layout& layout = picture.layout;
    // A 180 s module gives 40 + 1800 + 240 = 2080 pixels.
    const double width = left + layout.plotWidth + rightRoom;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
           number(layout.height) + "\" viewBox=\"0 0 " + number(width) + " " +
           number(layout.height) + "\" font-family=\"monospace\" font-size=\"11\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    svg += textAt(left, 8.0, labels.title, " font-size=\"13\" font-weight=\"bold\"");
    // SVG paints later elements over earlier ones, so the bands have to come before the ticks, or
    // they would hide the red scene-change lines that cross them.
    svg += bandsPart(picture, labels.words.orderKnown() ? "the order holds no scene"
                                                        : "scenes unknown: no globals file given");
    svg += ticksPart(picture);
    svg += axisPart(picture, timeline.lengthSeconds());
    return svg + "</svg>\n";
}
