/*
 * Pairs flashes with clicks and boils the differences down to a few figures and a line of text.
 * flashMinusClick makes the list, syncFigures works on a sorted copy of it, and describe prints
 * the outcome; nothing is kept between calls.
 */
#include "support/SyncPairs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::vector<double> flashMinusClick(const std::vector<double>& flashes,
                                    const std::vector<double>& clicks, double window)
{
    std::vector<double> differences;
    for (double flash : flashes) {
        const auto nearer = [&](double a, double b) {
            return std::fabs(flash - a) < std::fabs(flash - b);
        };
        // For a flash at 1000 and clicks at 960 and 1050 the first wins, giving +40. Without
        // clicks this is the end, which must be tested before it is read.
        const auto nearest = std::min_element(clicks.begin(), clicks.end(), nearer);
        if (nearest != clicks.end() && std::fabs(flash - *nearest) <= window)
            differences.push_back(flash - *nearest);
    }
    return differences;
}

SyncFigures syncFigures(const std::vector<double>& differences)
{
    SyncFigures figures;
    figures.count = int(differences.size());
    // All figures stay 0; the code below needs at least one element.
    if (differences.empty())
        return figures;
    std::vector<double> sorted = differences;
    std::sort(sorted.begin(), sorted.end());
    // For -4, -2, 1, 3 middle is 2, so the median is (-2 + 1) / 2 = -0.5, and the worst is -4.
    const size_t middle = sorted.size() / 2;
    figures.median =
        sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
    figures.earliest = sorted.front();
    figures.latest = sorted.back();
    figures.worst = std::fabs(figures.earliest) > std::fabs(figures.latest) ? figures.earliest
                                                                            : figures.latest;
    double mean = 0.0;
    for (double difference : sorted)
        mean += difference / double(sorted.size());
    double squares = 0.0;
    for (double difference : sorted)
        squares += (difference - mean) * (difference - mean);
    // Divides by one less than the count, so a single difference has to be kept out.
    figures.deviation = sorted.size() > 1 ? std::sqrt(squares / double(sorted.size() - 1)) : 0.0;
    return figures;
}

std::string describe(const SyncFigures& figures)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "%d pairs: median %.1f ms, sd %.1f ms, worst %.1f ms (%.1f to %.1f ms)",
                  figures.count, figures.median, figures.deviation, figures.worst,
                  figures.earliest, figures.latest);
    return text;
}
