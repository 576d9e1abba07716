#pragma once

#include <string>

// A fresh folder for one test, removed again when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return root; }
    // Writes `contents` to a file below the folder (creating sub-folders);
    // returns its full path.
    std::string write(const std::string& relative, const std::string& contents) const;

private:
    std::string root;
};

// Changes the working directory for the life of the object.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path);
    ~WorkingDirectory();

private:
    std::string previous;
};

// Sends standard output to /dev/null for the life of the object, for code
// that writes a lot of it (the torus knot's debugging lines).
class QuietStdout {
public:
    QuietStdout();
    ~QuietStdout();
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int savedFd = -1;
};

// Collects what the code under test writes to one output stream, given by
// its descriptor (standard output or standard error).
class OutputCapture {
public:
    explicit OutputCapture(int descriptor);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    // Stops capturing and returns the text.
    std::string finish();

private:
    int captured;
    int savedFd = -1;
    std::string file;
};

// Collects what the code under test writes to standard output.
class StdoutCapture : public OutputCapture {
public:
    StdoutCapture();
};

// Collects what the code under test writes to standard error.
class StderrCapture : public OutputCapture {
public:
    StderrCapture();
};

// The whole of a file as a string of bytes; "" when it cannot be read.
std::string fileText(const std::string& path);

// How a command run through the shell ended, and what it wrote.
struct CommandRun {
    int status = -1;  // exit status; -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// The standard output of the shell command line `command`, without its last
// line feed; its errors go where the test's go.
std::string commandOutput(const std::string& command);

// Runs the shell command line `command` (its words already quoted), with its
// standard output and error caught in files of the folder `scratch`.
CommandRun runCommand(const std::string& command, const std::string& scratch);
