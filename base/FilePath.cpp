#include "base/FilePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "base/FileWatch.h"

std::string nativePath(const std::string& scriptPath)
{
    std::string path = scriptPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string lowerCaseExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

FileHandle openRegularFile(const std::string& scriptPath)
{
    FileHandle none(nullptr, &std::fclose);
    const std::string path = nativePath(scriptPath);
    // Looked at before opening: opening a device can have effects of its own,
    // and opening a pipe without a writer waits for one.
    struct stat info;
    const bool found = stat(path.c_str(), &info) == 0;
    if (showFiles.isRecording())
        showFiles.record(path, found ? stampOf(info) : FileStamp());
    if (!found || !S_ISREG(info.st_mode))
        return none;
    // The name may have come to mean something else since the look: open
    // without waiting and look again at what was opened. Reads of a regular
    // file never wait, so the flag may stay.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return none;
    FILE* file = nullptr;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
        file = fdopen(descriptor, "rb");
    if (!file) {
        close(descriptor);
        return none;
    }
    return FileHandle(file, &std::fclose);
}

bool readFileBytes(const std::string& scriptPath, std::vector<uint8_t>& bytes, size_t maxBytes)
{
    bytes.clear();
    const FileHandle file = openRegularFile(scriptPath);
    if (!file)
        return false;
    // Read in chunks rather than trusting a size from the file system: files
    // that change while read must not confuse us.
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
