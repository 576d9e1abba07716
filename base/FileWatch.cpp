#include "base/FileWatch.h"

#include <sys/stat.h>

FileStamp stampOf(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return FileStamp();
    return stampOf(info);
}

FileStamp stampOf(const struct stat& info)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = uint64_t(info.st_size);
    stamp.modifiedNanoseconds = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

void FileWatch::startRecording()
{
    clear();
    recording = true;
}

void FileWatch::record(const std::string& path, const FileStamp& stamp)
{
    // The first open of a read counts: a file read twice is compared with
    // how it stood the first time.
    readStamps.emplace(path, stamp);
}

void FileWatch::clear()
{
    readStamps.clear();
    lastLook.clear();
}

std::map<std::string, FileStamp> FileWatch::currentStamps() const
{
    std::map<std::string, FileStamp> stamps;
    for (const auto& [path, stamp] : readStamps)
        stamps.emplace(path, stampOf(path));
    return stamps;
}

FileWatch::Look FileWatch::look()
{
    std::map<std::string, FileStamp> now = currentStamps();
    const bool changed = now != readStamps;
    const bool stillSinceLastLook = now == lastLook;
    lastLook = std::move(now);
    if (!changed)
        return Look::Same;
    return stillSinceLastLook ? Look::Settled : Look::Changing;
}

void FileWatch::acceptChanges()
{
    readStamps = currentStamps();
}

std::vector<std::string> FileWatch::changedFiles() const
{
    std::vector<std::string> changed;
    for (const auto& [path, stamp] : readStamps) {
        if (stampOf(path) != stamp)
            changed.push_back(path);
    }
    return changed;
}

FileWatch showFiles;
