/*
 * Keeps running totals of held bytes and objects against two limits: the admit calls test before
 * they count, the release calls take back, and a refusal leaves behind its cause for the message
 * printed later.
 */
#include "base/MemoryBudget.h"

#include <cstdio>

MemoryBudget& showBudget =
    *new MemoryBudget(MemoryBudget::playerBytes, MemoryBudget::playerObjects);

bool MemoryBudget::admitObject(uint64_t more)
{
    // The count is tested first, so a request past both limits is reported as one object too many.
    lastRefusalByCount = objects >= objectLimit;
    if (lastRefusalByCount || !fits(more))
        return false;
    bytes += more;
    ++objects;
    return true;
}

void MemoryBudget::releaseObject(uint64_t less)
{
    releaseBytes(less);
    if (objects > 0)
        --objects;
}

bool MemoryBudget::admitBytes(uint64_t more)
{
    lastRefusalByCount = false;
    if (!fits(more))
        return false;
    bytes += more;
    return true;
}

void MemoryBudget::releaseBytes(uint64_t less)
{
    // Stops at zero, since an unsigned total would wrap round to a huge one and refuse everything
    // after.
    bytes -= less < bytes ? less : bytes;
}

std::string MemoryBudget::refusalReason() const
{
    if (lastRefusalByCount)
        return "more than " + std::to_string(objectLimit) + " objects";
    // 268435456 bytes prints as "256 MiB", 1000 as "1000 bytes".
    const bool wholeMebibytes = byteLimit % (uint64_t(1) << 20) == 0;
    return "objects and models past " +
           (wholeMebibytes ? std::to_string(byteLimit >> 20) + " MiB"
                           : std::to_string(byteLimit) + " bytes");
}

void MemoryBudget::reportRefusal(const std::string& path, const char* consequence)
{
    if (reportedFiles.insert(path).second)
        std::fprintf(stderr, "%s: %s; %s\n", path.c_str(), refusalReason().c_str(), consequence);
}

void MemoryBudget::setLimits(uint64_t maxBytes, uint32_t maxObjects)
{
    byteLimit = maxBytes;
    objectLimit = maxObjects;
    reportedFiles.clear();
}
