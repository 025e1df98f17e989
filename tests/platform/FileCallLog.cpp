/*
 * Defines write(), fsync(), rename() and their variants in the program itself, so that calls to
 * these names arrive here first; each one notes the call and hands it to the next definition of
 * the name. Between start() and stop() the calls on paths under the watched folder are collected
 * in one list. A descriptor is turned back into a path through /proc before it is compared with
 * the folder.
 */
#include "FileCallLog.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <stdio.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Held while the three variables below are read or changed, and released before the real call is
// made, so threads do not wait for each other's disk work.
std::mutex guard;
bool recording = false;
std::string watchedFolder;
std::vector<FileCallLog::Call> calls;

// The C library's own function of that name, found once.
template<typename Function>
Function next(const char *name)
{
    // RTLD_NEXT searches after the object this code is in. A search in the default order could
    // find the wrapper itself, which would then call itself without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// On Linux /proc/self/fd holds a link for each open descriptor, which shows the file's present
// name, also after a rename. readlink() adds no ending zero, hence the length; a failure gives an
// empty path.
std::string pathOf(int descriptor)
{
    char link[PATH_MAX];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

void record(FileCallLog::Kind kind, const std::string &path, const std::string &to = {})
{
    const std::lock_guard lock(guard);
    if (!recording)
        return;
    // Looks for the folder at position 0 alone, so it is a test of the beginning: with "/t/",
    // "/t/a" is watched and "/tmp/a" is not. A rename counts if either end matches.
    const auto watched = [](const std::string &name) { return name.rfind(watchedFolder, 0) == 0; };
    if (watched(path) || watched(to))
        calls.push_back({ kind, path, to });
}

void recordOn(FileCallLog::Kind kind, int descriptor)
{
    {
        // This early check spares the /proc lookup while nothing is recorded. The inner block must
        // end before record(), which locks the same mutex again; record() also checks the flag
        // anew, as it may have changed in between.
        const std::lock_guard lock(guard);
        if (!recording)
            return;
    }
    record(kind, pathOf(descriptor));
}

} // namespace

namespace FileCallLog {

void start(const std::string &folder)
{
    const std::lock_guard lock(guard);
    watchedFolder = folder;
    calls.clear();
    recording = true;
}

std::vector<Call> stop()
{
    const std::lock_guard lock(guard);
    recording = false;
    // The list is handed over without a copy; start() clears it before it is filled again.
    return std::move(calls);
}

std::string describe(const Call &call)
{
    switch (call.kind) {
    case Kind::Write:
        return "write " + call.path;
    case Kind::Sync:
        return "sync " + call.path;
    case Kind::Rename:
        return "rename " + call.path + " -> " + call.to;
    }
    return {};
}

} // namespace FileCallLog

using FileCallLog::Kind;

extern "C" {

ssize_t write(int descriptor, const void *bytes, size_t count)
{
    // Looked up at the first call and kept. The call is noted before it is made, so failing calls
    // are listed too, and the caller finds the result and errno as the real function left them.
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    recordOn(Kind::Write, descriptor);
    return real(descriptor, bytes, count);
}

ssize_t pwrite(int descriptor, const void *bytes, size_t count, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    recordOn(Kind::Write, descriptor);
    return real(descriptor, bytes, count, offset);
}

ssize_t pwrite64(int descriptor, const void *bytes, size_t count, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    recordOn(Kind::Write, descriptor);
    return real(descriptor, bytes, count, offset);
}

ssize_t writev(int descriptor, const struct iovec *pieces, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("writev");
    recordOn(Kind::Write, descriptor);
    return real(descriptor, pieces, count);
}

int fsync(int descriptor)
{
    static const auto real = next<int (*)(int)>("fsync");
    recordOn(Kind::Sync, descriptor);
    return real(descriptor);
}

int fdatasync(int descriptor)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    recordOn(Kind::Sync, descriptor);
    return real(descriptor);
}

int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    record(Kind::Rename, from, to);
    return real(from, to);
}

int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    record(Kind::Rename, from, to);
    return real(fromFolder, from, toFolder, to);
}

} // extern "C"
