// Child processes with byte-exact argv: programs and arguments are POSIX byte strings, handed to the
// kernel as they are, never through a shell.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fw {

// The most of a program's standard output that is kept; the rest is read and dropped, so that a program
// that writes without end neither fills our memory nor blocks on a full pipe.
inline constexpr std::size_t kMaxOutputBytes = 1024 * 1024;

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool exitedNormally = false; // false when it was killed by a signal, or never ran
    int exitCode = -1;
    std::string output;     // what it wrote to standard output, its first kMaxOutputBytes
    bool outputCut = false; // it wrote more than that
    std::string error;      // why it did not start or finish, for the log
    bool Succeeded() const { return started && !timedOut && exitedNormally && exitCode == 0; }
};

// Runs `program` with `arguments`, standard input empty and standard error shared with ours, and
// collects its standard output. With timeoutMs > 0 the program (and what it started in its process
// group) is killed when it runs longer; with 0 the call waits as long as the program runs.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         int timeoutMs);

// Starts `program` on its own, in a new session, without waiting for it. False when it could not start.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

} // namespace fw
