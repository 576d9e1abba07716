#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// How a file stood on disk: missing, or a size and a modification time.
struct FileStamp {
    bool exists = false;
    uint64_t size = 0;
    int64_t modifiedNanoseconds = 0;

    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && size == other.size &&
               modifiedNanoseconds == other.modifiedNanoseconds;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The stamp of the file at `path` (as the file system spells it) now.
FileStamp stampOf(const std::string& path);
// The stamp a stat() of an existing file found.
FileStamp stampOf(const struct stat& info);

// The files a show asked for while it was read (also those it could not
// open, which may appear later), each with how it stood when it was asked
// for, so that an authoring player sees when any of them changes on disk.
// Every open of the readers goes through openRegularFile, which records here
// while recording is on; it is off unless an authoring player turns it on.
class FileWatch {
public:
    // What a look at the files found.
    enum class Look {
        Same,      // every file as it was read
        Changing,  // something changed since it was read, and is still changing
        Settled,   // something changed, and stood still since the look before
    };

    void startRecording();
    void stopRecording() { recording = false; }
    bool isRecording() const { return recording; }
    void record(const std::string& path, const FileStamp& stamp);
    // Forgets every file and every change seen.
    void clear();

    // Compares each file with how it stood when read. A change counts as
    // settled only when two looks in a row find the same stamps, so a file
    // being written is not read half-way.
    Look look();
    // Takes the files as they stand now for how they were read: a change
    // that was looked at and turned down is not seen again.
    void acceptChanges();
    // The files whose stamps differ from when they were read, in path order.
    std::vector<std::string> changedFiles() const;
    size_t fileCount() const { return readStamps.size(); }

private:
    std::map<std::string, FileStamp> currentStamps() const;

    bool recording = false;
    std::map<std::string, FileStamp> readStamps;   // as each file was read
    std::map<std::string, FileStamp> lastLook;     // as the last look found them
};

extern FileWatch showFiles;
