#pragma once

#include <QString>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

// The system's reason for an error number, as messages show it.
inline QString systemReason(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Why a file of this kind (st_mode) can stand for none of our files, or the empty text for a
// regular file.
inline QString wrongKindReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return systemReason(EISDIR);
    return S_ISREG(mode) ? QString() : QStringLiteral("Not a regular file");
}

// The errors that the platform pieces raise to their callers. Handlers let them travel to the
// application's error box (ApplicationErrorBox), which shows message().
class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }

    QString message() const { return QString::fromUtf8(what()); }
};

// A file that exists could not be opened for reading. The text names the file and the
// system's reason.
class FileOpenError : public PlatformError
{
public:
    FileOpenError(const QString &fileName, const QString &reason)
        : PlatformError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason))
    { }
};

// A file could not be created or written.
class FileWriteError : public PlatformError
{
public:
    FileWriteError(const QString &fileName, const QString &reason)
        : PlatformError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason))
    { }
};

// A text that should be a whole number in the 32-bit range was not.
class ConversionError : public PlatformError
{
public:
    explicit ConversionError(const QString &text)
        : PlatformError(QStringLiteral("'%1' is not a valid integer value").arg(text))
    { }
};
