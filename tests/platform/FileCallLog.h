#pragma once

#include <string>
#include <vector>

// The calls that decide what reaches the disk, as this test program makes them: writes and
// syncs of a descriptor, named by the path it was opened at, and renames. The program links
// its own write(), fsync(), rename()... in front of the C library's, so that they are seen
// however the code under test reaches them; each passes its call on unchanged.
namespace FileCallLog {

enum class Kind
{
    Write,
    Sync,
    Rename,
};

struct Call
{
    Kind kind;
    std::string path;
    // Where a rename puts the file; empty for the others.
    std::string to;
};

// Starts recording the calls on paths under folder (an absolute path ending with "/"), after
// forgetting any recorded before.
void start(const std::string &folder);
// Stops recording and gives what was recorded, in the order the calls were made.
std::vector<Call> stop();

// A call as a line of a failure message: "write /t/a", "sync /t/a", "rename /t/a -> /t/b".
std::string describe(const Call &call);

} // namespace FileCallLog
