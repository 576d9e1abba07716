#pragma once

#include <initializer_list>
#include <string>

// Every program reads its show by the names the show's scripts give,
// relative to the folder it runs in. `--show DIR` makes DIR that folder, so
// a show is read from DIR exactly as it is read from the working folder
// without the option, wherever the program was started.

// What an empty --show value is refused with.
constexpr const char* showFolderRefusal = "--show takes the show's folder";

// Enters `folder` (an empty one, no --show, leaves the working folder as it
// is), before anything of the show is read. `writtenFiles` are the names of
// files and folders the program writes as the command line gave them: they
// are made absolute first, so that they still name places relative to the
// folder the program was started in (empty names stay empty). False, with
// `error` saying why (`cannot open the show folder "x": No such file or
// directory`), when the folder cannot be entered.
bool enterShowFolder(const std::string& folder, std::string& error,
                     std::initializer_list<std::string*> writtenFiles = {});
