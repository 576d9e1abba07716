#include "base/FileWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// What a folder's watch reports: every way a file in it can be written,
// closed after writing, made, moved in or out, removed or touched.
constexpr uint32_t folderEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO |
                                  IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_ONLYDIR;
// The reports that say a file's bytes or stamp may differ from the read's.
constexpr uint32_t changeEvents = IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                  IN_ATTRIB;
// After these the name no longer stands for a file some process writes.
constexpr uint32_t writerDoneEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;
constexpr uint32_t goneEvents = IN_MOVED_FROM | IN_DELETE;
constexpr uint32_t arrivedEvents = IN_CREATE | IN_MOVED_TO;
// Reads of the queue at one ask, so that a writer that never stops cannot
// hold the frame; the rest waits for the next ask, or overflows the queue.
constexpr int eventReadsPerAsk = 16;
// How long a read of the show waits for a writer of a file it is about to read.
constexpr int writerWaitMilliseconds = 1000;

// File systems that report only what this machine writes through them, if
// that: network and user-space ones.
bool reportsOnlyLocalWrites(const std::string& folder)
{
    struct statfs info;
    if (statfs(folder.c_str(), &info) != 0)
        return false;
    const uint32_t type = uint32_t(info.f_type);
    for (uint32_t remote : {0x6969u /* NFS */, 0x517Bu /* SMB */, 0xFF534D42u /* CIFS */,
                            0xFE534D42u /* SMB2 */, 0x65735546u /* FUSE */, 0x01021997u /* 9P */,
                            0x00C36400u /* Ceph */, 0x5346414Fu /* AFS */, 0x73757245u /* Coda */}) {
        if (type == remote)
            return true;
    }
    return false;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name made by a link (or a folder) holds all it will hold at once; one
// made by an open is written after.
bool arrivedWhole(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink > 1;
}

double secondsBetween(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

const std::string settleWords = "a change counts as saved once it stood still for 1 s";

}  // namespace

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

FileWatch::~FileWatch()
{
    if (events >= 0)
        close(events);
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
    if (files.count(path))
        return;
    Watched file;
    file.read = file.lastLook = stamp;
    file.stillSince = Clock::now();
    file.folder = watchFolder(folderOf(path));
    file.name = nameOf(path);
    if (file.folder >= 0) {
        // A writer that started after the show decided to read would leave
        // half a file: wait a moment for it to close, and if it is still
        // writing, the file counts as changed, to be read again once saved.
        const FolderName key{file.folder, file.name};
        readEvents();
        if (beingWritten.count(key)) {
            for (int waited = 0; beingWritten.count(key) && waited < writerWaitMilliseconds; waited += 10) {
                pollfd ready{events, POLLIN, 0};
                poll(&ready, 1, 10);
                readEvents();
            }
            file.read = file.lastLook = stampOf(path);
            file.reported = beingWritten.count(key) > 0;
        }
    }
    files.emplace(path, file);
}

void FileWatch::clear()
{
    files.clear();
    reportsLost = false;
}

bool FileWatch::openEvents()
{
    if (!eventsTried) {
        eventsTried = true;
        events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (events < 0)
            note(std::string("no file system reports (inotify: ") + std::strerror(errno) + "): " +
                 settleWords);
    }
    return events >= 0;
}

int FileWatch::watchFolder(const std::string& folder)
{
    const auto known = folders.find(folder);
    if (known != folders.end())
        return known->second;
    if (!openEvents() || unwatchable.count(folder))
        return -1;
    if (reportsOnlyLocalWrites(folder)) {
        unwatchable.insert(folder);
        note(folder + " is on a file system that may not report changes: " + settleWords);
        return -1;
    }
    const int watch = inotify_add_watch(events, folder.c_str(), folderEvents);
    if (watch < 0) {
        // A folder that is not there yet is watched once a read finds it.
        if (errno != ENOENT && errno != ENOTDIR) {
            unwatchable.insert(folder);
            note("cannot watch " + folder + " (" + std::strerror(errno) + "): " + settleWords);
        }
        return -1;
    }
    folders[folder] = watch;
    return watch;
}

void FileWatch::readEvents()
{
    if (events < 0)
        return;
    alignas(inotify_event) char buffer[65536];
    for (int reads = 0; reads < eventReadsPerAsk; ++reads) {
        const ssize_t got = read(events, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW)
                forgetReports();
            else if (event->mask & IN_IGNORED)
                forgetFolder(event->wd);
            else if (event->len > 0)
                takeEvent(event->wd, event->mask, event->name);
        }
    }
}

void FileWatch::takeEvent(int folder, uint32_t mask, const std::string& name)
{
    const FolderName key{folder, name};
    if (mask & IN_MODIFY)
        beingWritten.insert(key);
    if (mask & writerDoneEvents)
        beingWritten.erase(key);
    if ((mask & IN_CREATE) && !(mask & IN_ISDIR)) {
        for (const auto& [path, watch] : folders) {
            if (watch == folder && !arrivedWhole(path + "/" + name)) {
                beingWritten.insert(key);
                break;
            }
        }
    }
    if (!(mask & changeEvents))
        return;
    for (auto& [path, file] : files) {
        if (file.folder != folder || file.name != name)
            continue;
        file.reported = true;
        if (mask & goneEvents)
            file.goneAt = Clock::now();
        if (mask & arrivedEvents)
            file.goneAt = Clock::time_point();
    }
}

// The folder went (or its watch did): its files go by their stamps until a
// read watches it again.
void FileWatch::forgetFolder(int watch)
{
    for (auto known = folders.begin(); known != folders.end();)
        known = known->second == watch ? folders.erase(known) : std::next(known);
    for (auto& [path, file] : files) {
        if (file.folder == watch)
            file.folder = -1;
    }
}

// Events were lost: who writes what is no longer known, so this round goes
// by the stamps alone.
void FileWatch::forgetReports()
{
    beingWritten.clear();
    if (!reportsLost)
        note("too many changes at once to follow: until the next read, " + settleWords);
    reportsLost = true;
}

void FileWatch::lookAtStamps(Clock::time_point now)
{
    for (auto& [path, file] : files) {
        const FileStamp stamp = stampOf(path);
        if (stamp != file.lastLook) {
            file.lastLook = stamp;
            file.stillSince = now;
        }
    }
}

bool FileWatch::changed(const Watched& file) const
{
    return file.reported || file.lastLook != file.read;
}

bool FileWatch::saved(const Watched& file, Clock::time_point now) const
{
    if (file.folder < 0 || reportsLost || !file.reported)
        return secondsBetween(file.stillSince, now) >= stampSettleSeconds;
    if (beingWritten.count({file.folder, file.name}))
        return false;
    return file.goneAt == Clock::time_point() ||
           secondsBetween(file.goneAt, now) >= goneSettleSeconds;
}

bool FileWatch::savedChangeWaiting()
{
    readEvents();
    const Clock::time_point now = Clock::now();
    if (now >= nextStampLook) {
        lookAtStamps(now);
        nextStampLook = now + std::chrono::milliseconds(int(stampLookSeconds * 1000));
    }
    bool anyChanged = false;
    for (const auto& [path, file] : files) {
        if (!changed(file))
            continue;
        if (!saved(file, now))
            return false;
        anyChanged = true;
    }
    return anyChanged;
}

void FileWatch::acceptChanges()
{
    const Clock::time_point now = Clock::now();
    for (auto& [path, file] : files) {
        file.read = file.lastLook = stampOf(path);
        file.stillSince = now;
        file.reported = false;
        file.goneAt = Clock::time_point();
    }
    reportsLost = false;
}

std::vector<std::string> FileWatch::changedFiles() const
{
    std::vector<std::string> changedPaths;
    for (const auto& [path, file] : files) {
        if (file.reported || stampOf(path) != file.read)
            changedPaths.push_back(path);
    }
    return changedPaths;
}

std::vector<std::string> FileWatch::takeNotes()
{
    std::vector<std::string> taken;
    taken.swap(notes);
    return taken;
}

void FileWatch::note(const std::string& text)
{
    notes.push_back(text);
}

FileWatch showFiles;
