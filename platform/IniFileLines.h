#pragma once

#include "platform/IniLines.h"

#include <QByteArrayView>
#include <QString>
#include <QUtf8StringView>

#include <functional>

// An INI file read by the reading rules without keeping a copy, for a reader that needs far
// less than all of it: the bytes are split into lines and checked as UTF-8 as they are, and
// only the texts a reader keeps are ever decoded.
class IniFileLines
{
public:
    // The file is read this many bytes at a time: a large one takes few pieces, and a piece is
    // small beside it.
    static constexpr qint64 PieceBytes = 1 << 20;

    // One line of a section as the reading rules find it, in UTF-8: the trimmed line and, for a
    // line with "=", its trimmed key and value (both null for a line without "=").
    struct Line
    {
        QUtf8StringView text;
        QUtf8StringView key;
        QUtf8StringView value;
    };

    // Opens fileName; a missing file reads as empty. Throws FileOpenError for a file that
    // exists but cannot be read or is no regular file (a folder, a FIFO, a device); a link to a
    // regular file is read as that file.
    explicit IniFileLines(const QString &fileName);
    ~IniFileLines();
    IniFileLines(const IniFileLines &) = delete;
    IniFileLines &operator=(const IniFileLines &) = delete;

    // Opens fileName for reading as above and gives its descriptor, or -1 when there is no such
    // file. Throws FileOpenError.
    static int openRegularFile(const QString &fileName);

    // The file's size when it was opened.
    qint64 size() const { return m_size; }

    // Reads the file: reader.section(name) for every header and reader.line(line) for every
    // line stored in a section, in file order; the views last only for the call, and decode()
    // gives their text as loading would. Returns false when the bytes are not valid UTF-8: the
    // file then reads as empty, and the reader must drop all it was given. Throws
    // FileOpenError. A file is read once.
    template<typename Reader>
    bool read(Reader &reader)
    {
        bool inSection = false;
        return readPieces([&](QByteArrayView lines) {
            IniLines::scan(
                lines, inSection, [&](QByteArrayView name) { reader.section(utf8(name)); },
                [&](QByteArrayView line, QByteArrayView key, QByteArrayView value) {
                    reader.line(Line { utf8(line), utf8(key), utf8(value) });
                });
        });
    }

    // Writes the text of a view read() gave at out, which has room for text.size()
    // characters, and returns the end of what it wrote.
    static QChar *decode(QUtf8StringView text, QChar *out);
    // The same text as a string.
    static QString decoded(QUtf8StringView text);

private:
    static QUtf8StringView utf8(QByteArrayView bytes)
    {
        return QUtf8StringView(bytes.data(), bytes.size());
    }
    // Reads the file in pieces of whole lines, checked as UTF-8, and hands each on while the
    // bytes are valid.
    bool readPieces(const std::function<void(QByteArrayView lines)> &onLines);
    // Reads up to size bytes into out; gives how many, 0 at the end of the file.
    qint64 readSome(char *out, qint64 size);

    QString m_fileName;
    int m_descriptor = -1;
    qint64 m_size = 0;
};
