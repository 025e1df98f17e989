#include "IniFileLines.h"

#include "platform/PlatformErrors.h"
#include "platform/TextUnits.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using TextUnits::ByteOrderMark;
using TextUnits::FirstNonAscii;

// Whether the bytes are valid UTF-8, as the decoder finds them. A file is mostly ASCII, which
// is passed over a word at a time, and nothing before a sequence bears on whether it is valid.
bool isValidUtf8(QByteArrayView bytes)
{
    constexpr quint64 HighBits = 0x8080808080808080ULL;
    qsizetype ascii = 0;
    for (quint64 word = 0; ascii + qsizetype(sizeof word) <= bytes.size();
         ascii += qsizetype(sizeof word)) {
        std::memcpy(&word, bytes.data() + ascii, sizeof word);
        if ((word & HighBits) != 0)
            break;
    }
    return bytes.sliced(ascii).isValidUtf8();
}

// The length of the part of bytes that ends after its last line end: the rest may go on in
// the next piece. A line end is ASCII and so never inside a UTF-8 sequence, so each piece is
// valid UTF-8 exactly when the whole file is.
qsizetype wholeLines(QByteArrayView bytes)
{
    qsizetype lines = bytes.size();
    while (lines > 0 && !IniLines::isLineEnd(TextUnits::unit(bytes[lines - 1])))
        --lines;
    return lines;
}

} // namespace

int IniFileLines::openRegularFile(const QString &fileName)
{
    // Opened without waiting, so that a FIFO in place of the file cannot block, and kept only
    // once it shows to be a regular file: a device would never end or would be written over.
    const int descriptor
        = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return -1;
        throw FileOpenError(fileName, systemReason(errno));
    }
    struct stat status = {};
    const int statFailure = ::fstat(descriptor, &status) != 0 ? errno : 0;
    const QString wrongKind
        = statFailure != 0 ? systemReason(statFailure) : wrongKindReason(status.st_mode);
    if (!wrongKind.isEmpty()) {
        ::close(descriptor);
        throw FileOpenError(fileName, wrongKind);
    }
    return descriptor;
}

IniFileLines::IniFileLines(const QString &fileName)
    : m_fileName(fileName)
    , m_descriptor(openRegularFile(fileName))
{
    struct stat status = {};
    if (m_descriptor >= 0 && ::fstat(m_descriptor, &status) == 0)
        m_size = qint64(status.st_size);
}

IniFileLines::~IniFileLines()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

qint64 IniFileLines::readSome(char *out, qint64 size)
{
    for (;;) {
        const ssize_t read = ::read(m_descriptor, out, size_t(size));
        if (read >= 0)
            return qint64(read);
        if (errno != EINTR)
            throw FileOpenError(m_fileName, systemReason(errno));
    }
}

bool IniFileLines::readPieces(const std::function<void(QByteArrayView lines)> &onLines)
{
    if (m_descriptor < 0)
        return true;
    std::vector<char> buffer(static_cast<size_t>(PieceBytes));
    qsizetype carried = 0;
    bool valid = true;
    bool first = true;
    for (;;) {
        // A line longer than a piece makes the buffer grow until it holds it.
        if (carried == qsizetype(buffer.size()))
            buffer.resize(buffer.size() * 2);
        const qint64 read = readSome(buffer.data() + carried, qint64(buffer.size()) - carried);
        const bool atEnd = read == 0;
        const qsizetype filled = carried + qsizetype(read);
        qsizetype markBytes = 0;
        if (first) {
            // The mark is told only once there are bytes enough to tell it.
            if (filled < ByteOrderMark.size() && !atEnd) {
                carried = filled;
                continue;
            }
            if (QByteArrayView(buffer.data(), filled).startsWith(ByteOrderMark))
                markBytes = ByteOrderMark.size();
            first = false;
        }
        const QByteArrayView bytes(buffer.data() + markBytes, filled - markBytes);
        const QByteArrayView text = bytes.first(atEnd ? bytes.size() : wholeLines(bytes));
        // Once the file shows to be unreadable its reader drops everything anyway.
        valid = valid && isValidUtf8(text);
        if (valid)
            onLines(text);
        if (atEnd)
            return valid;
        const QByteArrayView rest = bytes.sliced(text.size());
        std::memmove(buffer.data(), rest.data(), size_t(rest.size()));
        carried = rest.size();
    }
}

QChar *IniFileLines::decode(QUtf8StringView text, QChar *out)
{
    // Names and values are mostly ASCII, which needs no decoder.
    const auto *bytes = reinterpret_cast<const char8_t *>(text.data());
    qsizetype ascii = 0;
    for (; ascii < text.size() && bytes[ascii] < FirstNonAscii; ++ascii)
        *out++ = QChar(char16_t(bytes[ascii]));
    if (ascii == text.size())
        return out;
    QStringDecoder decoder = IniLines::decoder();
    return decoder.appendToBuffer(
        out, QByteArrayView(reinterpret_cast<const char *>(bytes + ascii), text.size() - ascii));
}

QString IniFileLines::decoded(QUtf8StringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    result.truncate(decode(text, result.data()) - result.constData());
    return result;
}
