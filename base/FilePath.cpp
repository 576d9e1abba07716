#include "base/FilePath.h"

#include <algorithm>
#include <cstdio>
#include <memory>

std::string nativePath(const std::string& scriptPath)
{
    std::string path = scriptPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool readFileBytes(const std::string& scriptPath, std::vector<uint8_t>& bytes, size_t maxBytes)
{
    bytes.clear();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(nativePath(scriptPath).c_str(), "rb"),
                                               &std::fclose);
    if (!file)
        return false;
    // Read in chunks rather than trusting a size from the file system: named
    // pipes and files that change while read must not confuse us.
    uint8_t chunk[65536];
    while (bytes.size() < maxBytes) {
        const size_t want = std::min(sizeof chunk, maxBytes - bytes.size());
        const size_t got = std::fread(chunk, 1, want, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < want)
            break;
    }
    return true;
}
