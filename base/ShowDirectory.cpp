#include "base/ShowDirectory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// `name` from the working folder, as an absolute path; as it is when the
// working folder cannot be told (it was removed), which leaves it no worse.
std::string fromWorkingFolder(const std::string& name)
{
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(name, failure);
    return failure ? name : absolute.string();
}

}  // namespace

bool enterShowFolder(const std::string& folder, std::string& error,
                     std::initializer_list<std::string*> writtenFiles)
{
    if (folder.empty())
        return true;
    for (std::string* name : writtenFiles) {
        if (!name->empty())
            *name = fromWorkingFolder(*name);
    }
    if (chdir(folder.c_str()) == 0)
        return true;
    error = "cannot open the show folder \"" + folder + "\": " + std::strerror(errno);
    return false;
}
