#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// An in-memory copy of an INI-style file in UTF-8. The constructor loads the whole file; the
// write operations change only the copy until UpdateFile() writes all of it back.
//
// Sections and keys are found with letter case ignored; when several match, the last one in
// file order wins. Both lookups go through hashed indexes so that listing a large file does not
// scan it once per value.
class MemIniFile
{
public:
    struct Section
    {
        QString name;
        // Each line as read: "key=value" with both sides trimmed, or a line without "=".
        QStringList lines;

        bool operator==(const Section &other) const = default;
    };

    // Loads fileName. A missing file gives an empty copy; a file that exists but cannot be
    // read (a folder included) throws FileOpenError.
    explicit MemIniFile(const QString &fileName);

    // A copy of the given file content that UpdateFile() would write to fileName.
    static MemIniFile fromBytes(const QByteArray &bytes, const QString &fileName = QString());

    // The indexes view the copy's own text, so a copy can be moved but not duplicated.
    MemIniFile(MemIniFile &&) = default;
    MemIniFile &operator=(MemIniFile &&) = default;
    MemIniFile(const MemIniFile &) = delete;
    MemIniFile &operator=(const MemIniFile &) = delete;

    QString fileName() const { return m_fileName; }

    QStringList ReadSections() const;
    QString ReadString(
        const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void EraseSection(const QString &section);

    // Writes the whole copy atomically: the previous file stays whole if anything fails.
    // Throws FileWriteError.
    void UpdateFile();

    // The exact bytes UpdateFile() writes.
    QByteArray toBytes() const;

    const std::vector<Section> &sections() const { return m_sections; }

    // Upper case that keeps the length of the text, so names compare character by character.
    static QString upperCaseKeepingLength(const QString &text);

private:
    // A name or key compared and hashed with letter case ignored. It views text owned by the
    // copy (a section's name or a stored line), so indexing allocates nothing per entry.
    struct CaseBlindKey
    {
        QStringView text;
        bool operator==(const CaseBlindKey &other) const;
    };
    struct LineKey
    {
        qsizetype section;
        CaseBlindKey key;
        bool operator==(const LineKey &other) const = default;
    };
    friend size_t qHash(const CaseBlindKey &key, size_t seed) noexcept;
    friend size_t qHash(const LineKey &key, size_t seed) noexcept;

    MemIniFile() = default;
    void parse(const QByteArray &bytes);
    void parseText(const QString &text);
    void appendSection(const QString &name);
    void appendLine(qsizetype section, const QString &line);
    void replaceLine(qsizetype section, qsizetype line, const QString &text);
    void indexLine(qsizetype section, qsizetype line);
    void rebuildIndexes();
    qsizetype findSection(const QString &name) const;
    qsizetype findLine(qsizetype section, const QString &key) const;
    void keepUnreadableBytes();

    QString m_fileName;
    std::vector<Section> m_sections;
    QHash<CaseBlindKey, qsizetype> m_sectionIndex;
    // The last name looked up; it holds a share of the text, so its storage stays its own.
    struct Lookup
    {
        QString name;
        qsizetype section = -1;
    };
    mutable Lookup m_lastLookup;
    QHash<LineKey, qsizetype> m_keyIndex;
    // The bytes of a file that exists but is not valid UTF-8. They are kept beside the file
    // before anything replaces it, so a player's history is never destroyed by misreading.
    QByteArray m_unreadableBytes;
    bool m_hasUnreadableBytes = false;
};
