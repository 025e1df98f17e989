#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

// Things that may stand where the history file belongs, and a guard against a test that hangs
// on one of them.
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

inline bool make(Kind kind, const QString &path)
{
    switch (kind) {
    case Kind::Fifo:
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Kind::LinkToZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Kind::LinkToNull:
        return QFile::link(QStringLiteral("/dev/null"), path);
    }
    return false;
}

// True while /dev/null is still the character device every program relies on.
inline bool devNullIsADevice()
{
    struct stat status
    {
    };
    return stat("/dev/null", &status) == 0 && S_ISCHR(status.st_mode);
}

inline const QString NotRegularReason = QStringLiteral("Not a regular file");

// Ends the whole test program when it still runs after the given time, as a hang would.
class Watchdog
{
public:
    explicit Watchdog(unsigned seconds) { alarm(seconds); }
    ~Watchdog() { alarm(0); }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;
};

inline constexpr unsigned HangSeconds = 5;

} // namespace OddFiles
