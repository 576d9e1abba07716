/*
 * Keeps one temporary folder for the process and overwrites the same name on each call, so a path
 * holds only its latest input.
 */
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

std::string writeFuzzInput(const uint8_t* data, size_t size, const char* name)
{
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/kestova-fuzz-XXXXXX";
        folder = mkdtemp(pattern);
    }
    const std::string path = folder + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}
