#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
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
// for, so that an authoring player sees when any of them is saved anew.
// Every open of the readers goes through openRegularFile, which records here
// while recording is on; it is off unless an authoring player turns it on.
//
// Two looks at a file cannot tell a writer that pauses from one that has
// finished, so the folders the files lie in are watched with inotify: a
// changed file counts as saved once the last writer that wrote it has closed
// it (or it arrived whole, by rename or link), and a file some process still
// writes is never taken. Where the system gives no inotify, or a folder lies
// on a file system that does not report other machines' writes, a change
// counts as saved once its stamp stood still for stampSettleSeconds.
class FileWatch {
public:
    // Long enough for a writer that pauses between opening and writing
    // (a shell's `(sleep 0.3; cat a) > b`); only where no events are had.
    static constexpr double stampSettleSeconds = 1.0;
    // A file taken away stays away this long before that counts as saved:
    // editors that save by moving the old file aside write the new one at once.
    static constexpr double goneSettleSeconds = 0.2;
    // How often the files' stamps are compared (the events are read at every ask).
    static constexpr double stampLookSeconds = 0.05;

    FileWatch() = default;
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;
    ~FileWatch();

    void startRecording();
    void stopRecording() { recording = false; }
    bool isRecording() const { return recording; }
    // Also starts watching the file's folder, so nothing written after the
    // file was looked at for the read goes unseen.
    void record(const std::string& path, const FileStamp& stamp);
    // Forgets every file and every change seen (the folders stay watched).
    void clear();

    // Reads what the file system reported since the last ask (cheap enough
    // for every frame) and says whether a file changed since it was read and
    // every changed file is saved.
    bool savedChangeWaiting();
    // Takes the files as they stand now for how they were read: a change
    // that was looked at and turned down is not seen again.
    void acceptChanges();
    // The files that changed since they were read, in path order.
    std::vector<std::string> changedFiles() const;
    size_t fileCount() const { return files.size(); }
    // Whether any file is judged by the file system's reports.
    bool watchesWriters() const { return !folders.empty(); }
    // What the author should know about how changes are seen (no inotify,
    // a folder that does not report), each said once; emptied by the call.
    std::vector<std::string> takeNotes();

private:
    using Clock = std::chrono::steady_clock;
    using FolderName = std::pair<int, std::string>;  // watch and name in its folder

    struct Watched {
        FileStamp read;               // as the show read it
        int folder = -1;              // its folder's watch, or -1: judged by stamps
        std::string name;             // its name in that folder
        bool reported = false;        // the file system reported a change since the read
        Clock::time_point goneAt;     // when a report said it went away (or never)
        FileStamp lastLook;           // as the latest look found it
        Clock::time_point stillSince; // since when it stood as lastLook found it
    };

    bool openEvents();
    int watchFolder(const std::string& folder);
    void readEvents();
    void takeEvent(int folder, uint32_t mask, const std::string& name);
    void forgetFolder(int watch);
    void forgetReports();
    void lookAtStamps(Clock::time_point now);
    bool changed(const Watched& file) const;
    bool saved(const Watched& file, Clock::time_point now) const;
    void note(const std::string& text);

    bool recording = false;
    std::map<std::string, Watched> files;
    int events = -1;                      // the inotify descriptor
    bool eventsTried = false;
    std::map<std::string, int> folders;   // watched folder → its watch
    std::set<std::string> unwatchable;    // folders already said to be judged by stamps
    std::set<FolderName> beingWritten;    // written and not closed since
    bool reportsLost = false;             // the queue overflowed since the read
    Clock::time_point nextStampLook;
    std::vector<std::string> notes;
};

extern FileWatch showFiles;
