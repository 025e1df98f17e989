#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Things that may stand where the history file belongs, and a guard against a test that hangs
// on one of them or reads one without end.
namespace OddFiles {

enum class Kind
{
    Fifo,
    LinkToZero,
    LinkToNull,
};

inline const char *nameOf(Kind kind)
{
    switch (kind) {
    case Kind::Fifo:
        return "a FIFO";
    case Kind::LinkToZero:
        return "a link to /dev/zero";
    case Kind::LinkToNull:
        return "a link to /dev/null";
    }
    return "";
}

// The device a link leads to. Root could replace the system's own device if the program were
// wrong, so root's tests link to a device of the same kind made in their own folder instead.
inline QString deviceFor(Kind kind, const QString &ownFolder)
{
    constexpr unsigned MemoryDevices = 1;
    const bool zero = kind == Kind::LinkToZero;
    if (geteuid() != 0)
        return zero ? QStringLiteral("/dev/zero") : QStringLiteral("/dev/null");
    const QString device = ownFolder + (zero ? QStringLiteral("zero") : QStringLiteral("null"));
    constexpr unsigned NullMinor = 3;
    constexpr unsigned ZeroMinor = 5;
    mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666,
        makedev(MemoryDevices, zero ? ZeroMinor : NullMinor));
    return device;
}

// Puts kind at path; ownFolder (ending with "/") may hold a device it needs.
inline bool make(Kind kind, const QString &path, const QString &ownFolder)
{
    if (kind == Kind::Fifo)
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return QFile::link(deviceFor(kind, ownFolder), path);
}

// True while path still is, or leads to, a character device.
inline bool isADevice(const QString &path)
{
    struct stat status = {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

inline constexpr Kind AllKinds[] = { Kind::Fifo, Kind::LinkToZero, Kind::LinkToNull };

inline const QString NotRegularReason = QStringLiteral("Not a regular file");

// The error a load of any of them gives.
inline QString openError(const QString &path)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, NotRegularReason);
}

// True while /dev/null is a device, and so is what a link of this kind at path leads to.
inline bool devicesAreWhole(Kind kind, const QString &path)
{
    return isADevice(QStringLiteral("/dev/null")) && (kind == Kind::Fifo || isADevice(path));
}

// Ends the whole test program when it still runs after the given time, as a hang would, and
// bounds its memory (except under AddressSanitizer, which needs far more address space), so
// that reading a device without end fails instead of filling the machine's memory.
class Watchdog
{
public:
    explicit Watchdog(unsigned seconds)
    {
        alarm(seconds);
#if !defined(__SANITIZE_ADDRESS__)
        getrlimit(RLIMIT_AS, &m_previous);
        rlimit bound = m_previous;
        bound.rlim_cur = AddressSpace;
        m_bounded = setrlimit(RLIMIT_AS, &bound) == 0;
#endif
    }
    ~Watchdog()
    {
        alarm(0);
        if (m_bounded)
            setrlimit(RLIMIT_AS, &m_previous);
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    static constexpr rlim_t AddressSpace = rlim_t(8) << 30;
    rlimit m_previous {};
    bool m_bounded = false;
};

inline constexpr unsigned HangSeconds = 5;

} // namespace OddFiles
