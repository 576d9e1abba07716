/*
 * Gives tests temporary folders, redirected output, file contents and shell commands, with
 * destructors that undo what was changed. The redirections swap the descriptor itself, so they
 * catch C and C++ output and that of child processes alike. Descriptors and the working directory
 * belong to the whole process, so objects that overlap must end in the reverse order of their
 * creation.
 */
#include "support/TestFiles.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "kestova-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

TempDir::~TempDir()
{
    // With an error code to fill, remove_all reports a failed removal there and does not throw it
    // out of the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::string TempDir::write(const std::string& relative, const std::string& contents) const
{
    const fs::path full = fs::path(root) / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << contents;
    return full.string();
}

WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous(fs::current_path().string())
{
    fs::current_path(path);
}

WorkingDirectory::~WorkingDirectory()
{
    fs::current_path(previous);
}

OutputCapture::OutputCapture(int descriptor) : captured(descriptor)
{
    // Text still buffered from before would otherwise be flushed later, into the capture.
    std::fflush(nullptr);
    char pattern[] = "/tmp/kestova-output-XXXXXX";
    const int fd = mkstemp(pattern);
    file = pattern;
    savedFd = dup(captured);
    dup2(fd, captured);
    close(fd);
}

std::string OutputCapture::finish()
{
    // Already finished: the destructor calls this again after an explicit finish, which gets the
    // text only once.
    if (savedFd < 0)
        return {};
    // Buffered text has to reach the file before the descriptor is switched back.
    std::fflush(nullptr);
    dup2(savedFd, captured);
    close(savedFd);
    savedFd = -1;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(file.c_str());
    return text.str();
}

OutputCapture::~OutputCapture()
{
    finish();
}

StdoutCapture::StdoutCapture() : OutputCapture(STDOUT_FILENO) {}

StderrCapture::StderrCapture() : OutputCapture(STDERR_FILENO) {}

QuietStdout::QuietStdout()
{
    std::fflush(stdout);
    savedFd = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
}

QuietStdout::~QuietStdout()
{
    std::fflush(stdout);
    dup2(savedFd, STDOUT_FILENO);
    close(savedFd);
}

std::string fileText(const std::string& path)
{
    // In one read: the tests read decoded videos of a hundred megabytes, and
    // a character at a time through iterators compiled unoptimised and
    // checked by the sanitizers takes seconds for each.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The file was opened at its end, so the position is its size; it is -1 when the opening
    // failed.
    const std::streamoff size = in.tellg();
    if (size <= 0) {
        // Empty, unreadable, or a file whose size is not known beforehand.
        in.close();
        in.open(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string text(size_t(size), '\0');
    in.seekg(0);
    in.read(&text[0], size);
    // Cuts the string to what was really read, should the file have shrunk meanwhile.
    text.resize(size_t(in.gcount()));
    return text;
}

std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // A line longer than 255 characters comes in several pieces, which join up again here.
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    // Takes off every line feed at the end, as the shell's own substitution does: "a\n\n" becomes
    // "a".
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

CommandRun runCommand(const std::string& command, const std::string& scratch)
{
    const std::string out = scratch + "/command.out";
    const std::string err = scratch + "/command.err";
    const int status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
    CommandRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read at once, since the next run with the same scratch folder overwrites both files.
    run.out = fileText(out);
    run.err = fileText(err);
    return run;
}
