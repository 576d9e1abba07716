#pragma once

#include <string>
#include <vector>

// How far the picture runs from the sound, over the flashes of one run:
// each difference is when a flash reached the screen minus when its click
// was played, in milliseconds; negative when the picture came first.
struct SyncFigures {
    int count = 0;
    double median = 0.0;
    double deviation = 0.0;  // standard deviation
    double worst = 0.0;      // the difference farthest from 0, with its sign
    double earliest = 0.0;   // the smallest difference
    double latest = 0.0;     // the largest
};

// Pairs each flash with the click nearest to it in time, when one lies
// within `window` ms of it, and returns flash minus click for each pair, in
// the flashes' order. Every time is on one clock.
std::vector<double> flashMinusClick(const std::vector<double>& flashes,
                                    const std::vector<double>& clicks, double window);

SyncFigures syncFigures(const std::vector<double>& differences);

// "28 pairs: median -33.5 ms, sd 2.1 ms, worst -40.2 ms (-40.2 to -28.0 ms)"
std::string describe(const SyncFigures& figures);
