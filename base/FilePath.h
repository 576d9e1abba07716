#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Scripts and the program spell paths with "\" between folder and file name;
// this maps them to the separator the file system uses.
std::string nativePath(const std::string& scriptPath);

// The file name's extension after its last dot, in lower case ("mkv" for
// "Show.MKV"); empty without one.
std::string lowerCaseExtension(const std::string& path);

using FileHandle = std::unique_ptr<FILE, int (*)(FILE*)>;

// Opens a file (path as scripts spell it) for binary reading, but only a
// regular file: a folder, a device or a named pipe that a script names reads
// as a missing file, so that none of them can block the player or feed it
// without end. Empty when the file cannot be opened.
FileHandle openRegularFile(const std::string& scriptPath);

// Reads at most maxBytes of a file (path as scripts spell it) into bytes.
// Returns false when the file cannot be opened; bytes is then empty.
bool readFileBytes(const std::string& scriptPath, std::vector<uint8_t>& bytes,
                   size_t maxBytes = SIZE_MAX);
