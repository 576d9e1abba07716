#pragma once

#include <string>

#include "sequence/ShowTimeline.h"
#include "sequence/SyncWords.h"

// What the picture says beside the timeline's own numbers.
struct TimelineLabels {
    std::string title;  // heads the picture (the module's path)
    SyncWords words;    // the scenes' names and what each value does
};

// The show's timeline as one standalone SVG picture, 10 pixels a second (a
// short module is stretched to stay readable): the scene bands with their
// names, a tick per sync value with its Zxx and what it does (labels set in
// as many rows as keep them apart), an axis of seconds, and under it the
// first sync value of each order position with its pattern. Patterns that
// send no sync value are not marked: the timeline knows no more of them.
// Each tick and band carries its full text as a tooltip.
std::string timelineSvg(const ShowTimeline& timeline, const TimelineLabels& labels);

// `text` with &, <, >, " and ' as entities, for SVG text and attribute values;
// bytes that are not UTF-8, and control characters XML cannot hold, become
// U+FFFD, so that any name a show's files give makes a picture that parses.
std::string escapeXml(const std::string& text);
