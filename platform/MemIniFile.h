#pragma once

#include "platform/AtomicFile.h"
#include "platform/SectionIndex.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUtf8StringView>
#include <QVarLengthArray>

#include <vector>

// An in-memory copy of an INI-style file in UTF-8. The constructor loads the whole file; the
// write operations change only the copy until updateFile() writes all of it back.
//
// Sections and keys are found with letter case ignored; when several match, the last one in
// file order wins. Sections are found as SectionIndex finds them, through its index so that
// listing a large file does not scan it once per value; the index is built only once a few
// names have been looked up, as saving one result needs no more than a scan. Keys are searched
// within their section, which holds only a few.
//
// Names and lines view the loaded text, or text written since, kept in storage that never moves:
// a large file costs no allocation per line.
//
// The history file (HistoryFile) changes the copy with writeString and eraseSection and writes
// it with updateFile; the history listing reads by the same rules through IniFileLines, without
// a copy. readSections and readString, the plain lookups, are what the tests, the fuzzer and
// the benchmarks hold the listing against; fromBytes(), toBytes() and sections() show a copy
// exactly as the rules read and write it, for them too.
class MemIniFile
{
public:
    // A history entry has two lines; they fit without a separate allocation.
    static constexpr qsizetype InlineLines = 2;
    struct Section
    {
        QStringView name;
        // Each line as read: "key=value" with both sides trimmed, or a line without "=".
        QVarLengthArray<QStringView, InlineLines> lines;

        bool operator==(const Section &other) const = default;
    };

    // Loads fileName. A missing file gives an empty copy; a file that exists but cannot be
    // read, or is no regular file (a folder, a FIFO, a device), throws FileOpenError. A link
    // to a regular file is read as that file.
    explicit MemIniFile(const QString &fileName);

    // A copy of the given file content that updateFile() would write to fileName.
    static MemIniFile fromBytes(const QByteArray &bytes, const QString &fileName = QString());

    // The indexes view the copy's own text, so a copy can be moved but not duplicated.
    MemIniFile(MemIniFile &&) = default;
    MemIniFile &operator=(MemIniFile &&) = default;
    MemIniFile(const MemIniFile &) = delete;
    MemIniFile &operator=(const MemIniFile &) = delete;

    QString fileName() const { return m_fileName; }

    QStringList readSections() const;
    QString readString(
        const QString &section, const QString &key, const QString &defaultValue) const;
    void writeString(const QString &section, const QString &key, const QString &value);
    void eraseSection(const QString &section);

    // Writes the whole copy atomically (AtomicFile): the previous file stays whole if anything
    // fails. A link stays a link and its file is replaced. Throws FileWriteError, also when
    // something other than a regular file stands at the path.
    void updateFile();

    // updateFile() hands the file to the disk in pieces of at most this size, but for a line
    // longer on its own: a large history is never in memory twice, and still takes few writes.
    static constexpr qsizetype WritePieceBytes = 1 << 20;

    // The exact bytes updateFile() writes, in one array.
    QByteArray toBytes() const;

    const std::vector<Section> &sections() const { return m_sections; }

private:
    MemIniFile() = default;
    void parse(QByteArray bytes);
    void parseText(const QString &text);
    QStringView keep(QString text);
    void appendSection(QStringView name);
    void dropIndex();
    void buildIndex() const;
    qsizetype findSection(const QString &name) const;
    qsizetype findLine(qsizetype section, QStringView key) const;
    // Position in sections() of the last section named name, or -1.
    qsizetype sectionOf(QStringView name) const;
    // The value of key in sections()[section], viewing the copy's text, which stays in place
    // while the copy lives, even when it is moved or written to; a null view when absent.
    QStringView valueOf(qsizetype section, QStringView key) const;
    void keepUnreadableBytes();
    // Gives the bytes of the whole copy to sink, in pieces: what updateFile() writes and
    // toBytes() collects.
    void encode(const AtomicFile::Sink &sink) const;

    QString m_fileName;
    // The decoded file; names and lines view it.
    QString m_text;
    // Text that is not a plain slice of m_text. Each string's characters stay where they are
    // when the list grows or the copy moves, so views of them stay valid.
    std::vector<QString> m_keptText;
    std::vector<Section> m_sections;
    mutable SectionIndex m_sectionIndex;
    mutable bool m_indexed = false;
    mutable int m_scans = 0;
    // The last name looked up; it holds a share of the text, so its storage stays its own.
    struct Lookup
    {
        QString name;
        qsizetype section = -1;
    };
    mutable Lookup m_lastLookup;
    // The bytes of a file that exists but is not valid UTF-8. They are kept beside the file
    // before anything replaces it, so a player's history is never destroyed by misreading.
    QByteArray m_unreadableBytes;
    bool m_hasUnreadableBytes = false;
};
