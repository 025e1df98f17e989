#include "MemIniFile.h"

#include "platform/AtomicFile.h"
#include "platform/CaseBlindText.h"
#include "platform/IniFileLines.h"
#include "platform/IniLines.h"
#include "platform/PlatformErrors.h"
#include "platform/TextUnits.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace {

using TextUnits::ByteOrderMark;
// The most bytes a UTF-16 unit takes in UTF-8: a pair of surrogates takes four.
constexpr qsizetype LongestUnitBytes = 3;
// Names looked up by a scan before the index pays for itself.
constexpr int ScansBeforeIndexing = 8;
const QString UnreadableSuffix = QStringLiteral(".unreadable-");
const QString KeepFileTimeFormat = QStringLiteral("yyyyMMdd-HHmmss");

// The lines that begin with "[" and end with "]" before their LF: headers already, without any
// trimming. Headers with blanks around them, or lines ended by CR alone, are not counted.
qsizetype countPlainHeaders(QStringView text)
{
    qsizetype count = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        qsizetype last = end - 1;
        if (last > start && text[last] == u'\r')
            --last;
        if (last > start && text[start] == IniLines::HeaderStart
            && text[last] == IniLines::HeaderEnd)
            ++count;
        start = end + 1;
    }
    return count;
}

} // namespace

namespace {

// The file to load, or nothing when there is no such file. Throws FileOpenError.
std::unique_ptr<QFile> openRegularFile(const QString &fileName)
{
    const int descriptor = IniFileLines::openRegularFile(fileName);
    if (descriptor < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    return file;
}

} // namespace

MemIniFile::MemIniFile(const QString &fileName)
    : m_fileName(fileName)
{
    const std::unique_ptr<QFile> file = openRegularFile(fileName);
    if (!file)
        return;
    QByteArray bytes = file->readAll();
    if (file->error() != QFileDevice::NoError)
        throw FileOpenError(fileName, file->errorString());
    parse(std::move(bytes));
}

MemIniFile MemIniFile::fromBytes(const QByteArray &bytes, const QString &fileName)
{
    MemIniFile copy;
    copy.m_fileName = fileName;
    copy.parse(bytes);
    return copy;
}

void MemIniFile::parse(QByteArray bytes)
{
    // Decoded from a view: a slice of the array would copy the whole file.
    QByteArrayView content(bytes);
    if (content.startsWith(ByteOrderMark))
        content = content.sliced(ByteOrderMark.size());
    QStringDecoder decoder = IniLines::decoder();
    const QString text = decoder.decode(content);
    if (decoder.hasError()) {
        m_unreadableBytes = std::move(bytes);
        m_hasUnreadableBytes = true;
        return;
    }
    // The bytes go before the sections are built, so a large file's load peaks lower.
    bytes = QByteArray();
    parseText(text);
}

void MemIniFile::parseText(const QString &text)
{
    m_text = text;
    // Room for the headers up front spares moving the sections of a large file. Only lines that
    // are headers as they stand are counted, so the room never exceeds what the file holds.
    m_sections.reserve(size_t(countPlainHeaders(m_text)));
    bool inSection = false;
    IniLines::scan(
        QStringView(m_text), inSection, [this](QStringView name) { appendSection(name); },
        [this](QStringView line, QStringView key, QStringView value) {
            QStringView stored = line;
            // Blanks around "=" are dropped; only then does the line need text of its own.
            if (!key.isNull() && key.size() + 1 + value.size() != line.size())
                stored = keep(key.toString() + QChar(IniLines::KeySeparator) + value.toString());
            m_sections.back().lines.append(stored);
        });
}

QStringView MemIniFile::keep(QString text)
{
    m_keptText.push_back(std::move(text));
    return m_keptText.back();
}

void MemIniFile::appendSection(QStringView name)
{
    m_lastLookup = {};
    m_sections.push_back(Section { name, {} });
    if (m_indexed)
        m_sectionIndex.add(name, qsizetype(m_sections.size() - 1));
}

void MemIniFile::dropIndex()
{
    m_lastLookup = {};
    m_sectionIndex.clear();
    m_indexed = false;
}

void MemIniFile::buildIndex() const
{
    if (m_indexed)
        return;
    m_sectionIndex.reserve(qsizetype(m_sections.size()));
    for (size_t section = 0; section < m_sections.size(); ++section)
        m_sectionIndex.add(m_sections[section].name, qsizetype(section));
    m_indexed = true;
}

qsizetype MemIniFile::findSection(const QString &name) const
{
    // Callers read several keys of one name in a row; the same text needs no second lookup.
    if (m_lastLookup.section >= 0 && name.constData() == m_lastLookup.name.constData()
        && name.size() == m_lastLookup.name.size())
        return m_lastLookup.section;
    const qsizetype section = sectionOf(name);
    m_lastLookup = { name, section };
    return section;
}

qsizetype MemIniFile::sectionOf(QStringView name) const
{
    if (!m_indexed && m_scans < ScansBeforeIndexing) {
        ++m_scans;
        return SectionIndex::scan(
            qsizetype(m_sections.size()),
            [this](qsizetype section) { return m_sections[size_t(section)].name; }, name);
    }
    buildIndex();
    return m_sectionIndex.find(name);
}

QStringView MemIniFile::valueOf(qsizetype section, QStringView key) const
{
    const qsizetype line = findLine(section, key);
    if (line < 0)
        return {};
    return m_sections[size_t(section)].lines[line].sliced(key.size() + 1);
}

qsizetype MemIniFile::findLine(qsizetype section, QStringView key) const
{
    // A line's key is its text before the first "=". No upper case is "=", so a key with one
    // in it is never found, and a line matches exactly when "=" follows a case-blind copy of
    // the key; the rest of the line need not be looked at.
    if (key.contains(IniLines::KeySeparator))
        return -1;
    const auto &lines = m_sections[size_t(section)].lines;
    // From the end, as the last matching line wins.
    for (qsizetype line = lines.size() - 1; line >= 0; --line) {
        const QStringView text = lines[line];
        if (text.size() > key.size() && text[key.size()] == IniLines::KeySeparator
            && CaseBlindText::equal(text.first(key.size()), key))
            return line;
    }
    return -1;
}

QStringList MemIniFile::readSections() const
{
    QStringList names;
    names.reserve(qsizetype(m_sections.size()));
    for (const Section &section : m_sections)
        names.append(section.name.toString());
    return names;
}

QString MemIniFile::readString(
    const QString &section, const QString &key, const QString &defaultValue) const
{
    const qsizetype sectionIndex = findSection(section);
    if (sectionIndex < 0)
        return defaultValue;
    const QStringView value = valueOf(sectionIndex, key);
    return value.isNull() ? defaultValue : value.toString();
}

void MemIniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    qsizetype sectionIndex = findSection(section);
    if (sectionIndex < 0) {
        // A copy of its own: the caller's text may view storage that goes away.
        appendSection(keep(QString(section.constData(), section.size())));
        sectionIndex = qsizetype(m_sections.size() - 1);
    }
    const QStringView line = keep(key + QChar(IniLines::KeySeparator) + value);
    const qsizetype lineIndex = findLine(sectionIndex, key);
    if (lineIndex < 0)
        m_sections[size_t(sectionIndex)].lines.append(line);
    else
        m_sections[size_t(sectionIndex)].lines[lineIndex] = line;
}

void MemIniFile::eraseSection(const QString &section)
{
    const qsizetype sectionIndex = findSection(section);
    if (sectionIndex < 0)
        return;
    // Each later section is moved down by hand rather than with erase(), which moves each one
    // onto the one before: Qt 6.4's QVarLengthArray loses the memory of lines it holds outside
    // itself when another is moved onto it. Its move constructor takes that memory over, so a
    // slot is emptied first and then built from the next one; moving never throws, so no slot
    // is left empty. No second list of sections is needed.
    static_assert(std::is_nothrow_move_constructible_v<Section>);
    for (auto slot = m_sections.begin() + sectionIndex; slot + 1 != m_sections.end(); ++slot) {
        std::destroy_at(&*slot);
        std::construct_at(&*slot, std::move(*(slot + 1)));
    }
    m_sections.pop_back();
    // Positions after the erased section move; an erase is followed by a full write anyway.
    dropIndex();
}

QByteArray MemIniFile::toBytes() const
{
    QByteArray bytes;
    encode([&bytes](QByteArrayView piece) { bytes.append(piece); });
    return bytes;
}

void MemIniFile::encode(const AtomicFile::Sink &sink) const
{
    // Encoded piece by piece into a buffer that goes to the sink whenever the next piece would
    // take it past WritePieceBytes, so that a large file is never in memory a second time as a
    // whole. The buffer grows only as far as the bytes need, so a small copy costs little. A
    // piece with a surrogate is encoded by QString::toUtf8(), as its encoder alone writes a
    // lone surrogate as "?", which is what the file holds for one. Every other character has
    // one encoding. A piece is a whole name or line, so no pair of surrogates is split.
    QByteArray buffer;
    qsizetype used = 0;
    const auto room = [&](qsizetype bytes) {
        if (used > 0 && used + bytes > WritePieceBytes) {
            sink(QByteArrayView(buffer.constData(), used));
            used = 0;
        }
        if (used + bytes > buffer.size())
            buffer.resize(used + bytes);
        return buffer.data() + used;
    };
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const auto append = [&](QStringView piece) {
        char *out = room(piece.size() * LongestUnitBytes);
        if (std::none_of(
                piece.begin(), piece.end(), [](QChar unit) { return unit.isSurrogate(); })) {
            out = encoder.appendToBuffer(out, piece);
        } else {
            const QByteArray encoded = piece.toUtf8();
            out = std::copy(encoded.begin(), encoded.end(), out);
        }
        used = out - buffer.constData();
    };
    const auto appendBytes = [&](QByteArrayView bytes) {
        std::copy(bytes.begin(), bytes.end(), room(bytes.size()));
        used += bytes.size();
    };
    const auto appendSyntax = [&](char16_t ascii) {
        *room(1) = char(ascii);
        ++used;
    };
    const QByteArrayView lineEnd("\r\n");
    appendBytes(ByteOrderMark);
    for (const Section &section : m_sections) {
        appendSyntax(IniLines::HeaderStart);
        append(section.name);
        appendSyntax(IniLines::HeaderEnd);
        appendBytes(lineEnd);
        for (const QStringView line : section.lines) {
            append(line);
            appendBytes(lineEnd);
        }
        appendBytes(lineEnd);
    }
    sink(QByteArrayView(buffer.constData(), used));
}

void MemIniFile::keepUnreadableBytes()
{
    const QString base
        = m_fileName + UnreadableSuffix + QDateTime::currentDateTime().toString(KeepFileTimeFormat);
    QString keepName = base;
    for (int counter = 2; QFileInfo::exists(keepName); ++counter)
        keepName = base + u'-' + QString::number(counter);
    AtomicFile::createNew(keepName, m_unreadableBytes);
    m_unreadableBytes.clear();
    m_hasUnreadableBytes = false;
}

void MemIniFile::updateFile()
{
    if (m_hasUnreadableBytes)
        keepUnreadableBytes();
    AtomicFile::replace(m_fileName, [this](const AtomicFile::Sink &sink) { encode(sink); });
}
