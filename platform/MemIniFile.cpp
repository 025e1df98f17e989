#include "MemIniFile.h"

#include "platform/AtomicFile.h"
#include "platform/CaseBlindText.h"
#include "platform/PlatformErrors.h"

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

const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
// The most bytes a UTF-16 unit takes in UTF-8: a pair of surrogates takes four.
constexpr qsizetype LongestUnitBytes = 3;
// Names looked up by a scan before the index pays for itself.
constexpr int ScansBeforeIndexing = 8;
constexpr char16_t CommentStart = u';';
constexpr char16_t HeaderStart = u'[';
constexpr char16_t HeaderEnd = u']';
constexpr char16_t KeySeparator = u'=';
constexpr char16_t HighestBlank = 32;
constexpr char8_t FirstNonAscii = 0x80;
const QString UnreadableSuffix = QStringLiteral(".unreadable-");
const QString KeepFileTimeFormat = QStringLiteral("yyyyMMdd-HHmmss");

// A character of either text the rules read: UTF-16 or UTF-8 bytes. The syntax and the blanks
// are all ASCII, and no byte of a longer UTF-8 sequence is, so splitting and trimming the bytes
// finds exactly what splitting and trimming the decoded text finds.
char16_t unit(QChar character)
{
    return character.unicode();
}
char16_t unit(char byte)
{
    return static_cast<unsigned char>(byte);
}

template<typename View>
View trimmed(View text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && unit(text[begin]) <= HighestBlank)
        ++begin;
    while (end > begin && unit(text[end - 1]) <= HighestBlank)
        --end;
    return text.sliced(begin, end - begin);
}

// The reading rules for the lines of text, decoded or as UTF-8 bytes: every header calls
// onSection(name), and every other line in a section calls onLine(line, key, value) with the
// line, its key and its value trimmed (key and value null for a line without "="). inSection
// carries over from one piece of a file to the next, as lines before the first header are
// skipped.
template<typename View, typename OnSection, typename OnLine>
void scanLines(View text, bool &inSection, OnSection onSection, OnLine onLine)
{
    // The lines handed on view text; a string passed here would be copied and they would not.
    static_assert(std::is_same_v<View, QStringView> || std::is_same_v<View, QByteArrayView>);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && unit(text[end]) != u'\r' && unit(text[end]) != u'\n')
            ++end;
        const View line = trimmed(text.sliced(start, end - start));
        if (end < text.size() && unit(text[end]) == u'\r' && end + 1 < text.size()
            && unit(text[end + 1]) == u'\n')
            ++end;
        start = end + 1;

        if (line.isEmpty() || unit(line.front()) == CommentStart)
            continue;
        if (line.size() >= 2 && unit(line.front()) == HeaderStart
            && unit(line.back()) == HeaderEnd) {
            inSection = true;
            onSection(trimmed(line.sliced(1, line.size() - 2)));
            continue;
        }
        if (!inSection)
            continue;
        qsizetype separator = 0;
        while (separator < line.size() && unit(line[separator]) != KeySeparator)
            ++separator;
        if (separator == line.size())
            onLine(line, View(), View());
        else
            onLine(line, trimmed(line.first(separator)), trimmed(line.sliced(separator + 1)));
    }
}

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
        if (last > start && text[start] == HeaderStart && text[last] == HeaderEnd)
            ++count;
        start = end + 1;
    }
    return count;
}

} // namespace

namespace {

// Opens fileName for reading, or gives nothing when there is no such file. Opened without
// waiting, so that a FIFO in place of the file cannot block, and kept only once it shows to be
// a regular file: a device would never end or would be written over. Throws FileOpenError.
std::unique_ptr<QFile> openRegularFile(const QString &fileName)
{
    const int descriptor
        = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return nullptr;
        throw FileOpenError(fileName, systemReason(errno));
    }
    auto file = std::make_unique<QFile>();
    file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0)
        throw FileOpenError(fileName, systemReason(errno));
    const QString wrongKind = wrongKindReason(status.st_mode);
    if (!wrongKind.isEmpty())
        throw FileOpenError(fileName, wrongKind);
    return file;
}

// The decoder of the reading rules: the mark is skipped by hand beforehand, so a second one is
// text like any other character.
QStringDecoder utf8Decoder()
{
    return QStringDecoder(QStringConverter::Utf8,
        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
}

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

QUtf8StringView utf8(QByteArrayView bytes)
{
    return QUtf8StringView(bytes.data(), bytes.size());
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

bool MemIniFile::readLines(const QString &fileName,
    const std::function<void(QUtf8StringView name)> &onSection,
    const std::function<void(const Line &line)> &onLine)
{
    const std::unique_ptr<QFile> file = openRegularFile(fileName);
    if (!file)
        return true;
    // The bytes are split into lines and checked as UTF-8 as they are, and only the texts a
    // reader keeps are ever decoded.
    QByteArray bytes;
    bool valid = true;
    bool inSection = false;
    bool first = true;
    for (bool atEnd = false; !atEnd;) {
        const QByteArray piece = file->read(ReadPieceBytes);
        if (file->error() != QFileDevice::NoError)
            throw FileOpenError(fileName, file->errorString());
        atEnd = piece.isEmpty();
        bytes += piece;
        if (first && bytes.size() >= ByteOrderMark.size()) {
            if (bytes.startsWith(ByteOrderMark))
                bytes.remove(0, ByteOrderMark.size());
            first = false;
        }
        // A piece ends after its last line end, as its last line may go on in the next piece.
        // A line end is ASCII and so never inside a UTF-8 sequence: each piece is valid UTF-8
        // exactly when the whole file is.
        qsizetype lines = bytes.size();
        if (!atEnd) {
            while (lines > 0 && bytes[lines - 1] != '\n' && bytes[lines - 1] != '\r')
                --lines;
        }
        const QByteArrayView text = QByteArrayView(bytes).first(lines);
        valid = valid && isValidUtf8(text);
        // Once the file shows to be unreadable its reader drops everything anyway.
        if (valid) {
            scanLines(
                text, inSection, [&](QByteArrayView name) { onSection(utf8(name)); },
                [&](QByteArrayView line, QByteArrayView key, QByteArrayView value) {
                    onLine(Line { utf8(line), utf8(key), utf8(value) });
                });
        }
        bytes.remove(0, lines);
    }
    return valid;
}

QChar *MemIniFile::decode(QUtf8StringView text, QChar *out)
{
    // Names and values are mostly ASCII, which needs no decoder.
    const auto *bytes = reinterpret_cast<const char8_t *>(text.data());
    qsizetype ascii = 0;
    for (; ascii < text.size() && bytes[ascii] < FirstNonAscii; ++ascii)
        *out++ = QChar(char16_t(bytes[ascii]));
    if (ascii == text.size())
        return out;
    QStringDecoder decoder = utf8Decoder();
    return decoder.appendToBuffer(
        out, QByteArrayView(reinterpret_cast<const char *>(bytes + ascii), text.size() - ascii));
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
    QStringDecoder decoder = utf8Decoder();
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
    scanLines(
        QStringView(m_text), inSection, [this](QStringView name) { appendSection(name); },
        [this](QStringView line, QStringView key, QStringView value) {
            QStringView stored = line;
            // Blanks around "=" are dropped; only then does the line need text of its own.
            if (!key.isNull() && key.size() + 1 + value.size() != line.size())
                stored = keep(key.toString() + QChar(KeySeparator) + value.toString());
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
        m_sectionIndex.insert(CaseBlindKey { name }, qsizetype(m_sections.size() - 1));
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
        m_sectionIndex.insert(CaseBlindKey { m_sections[section].name }, qsizetype(section));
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
    const CaseBlindKey wanted { name };
    if (!m_indexed && m_scans < ScansBeforeIndexing) {
        ++m_scans;
        for (qsizetype section = qsizetype(m_sections.size()) - 1; section >= 0; --section) {
            if (CaseBlindKey { m_sections[size_t(section)].name } == wanted)
                return section;
        }
        return -1;
    }
    buildIndex();
    return m_sectionIndex.value(wanted, -1);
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
    if (key.contains(KeySeparator))
        return -1;
    const auto &lines = m_sections[size_t(section)].lines;
    const CaseBlindKey wanted { key };
    // From the end, as the last matching line wins.
    for (qsizetype line = lines.size() - 1; line >= 0; --line) {
        const QStringView text = lines[line];
        if (text.size() > key.size() && text[key.size()] == KeySeparator
            && CaseBlindKey { text.first(key.size()) } == wanted)
            return line;
    }
    return -1;
}

QStringList MemIniFile::ReadSections() const
{
    QStringList names;
    names.reserve(qsizetype(m_sections.size()));
    for (const Section &section : m_sections)
        names.append(section.name.toString());
    return names;
}

QString MemIniFile::ReadString(
    const QString &section, const QString &key, const QString &defaultValue) const
{
    const qsizetype sectionIndex = findSection(section);
    if (sectionIndex < 0)
        return defaultValue;
    const QStringView value = valueOf(sectionIndex, key);
    return value.isNull() ? defaultValue : value.toString();
}

void MemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    qsizetype sectionIndex = findSection(section);
    if (sectionIndex < 0) {
        // A copy of its own: the caller's text may view storage that goes away.
        appendSection(keep(QString(section.constData(), section.size())));
        sectionIndex = qsizetype(m_sections.size() - 1);
    }
    const QStringView line = keep(key + QChar(KeySeparator) + value);
    const qsizetype lineIndex = findLine(sectionIndex, key);
    if (lineIndex < 0)
        m_sections[size_t(sectionIndex)].lines.append(line);
    else
        m_sections[size_t(sectionIndex)].lines[lineIndex] = line;
}

void MemIniFile::EraseSection(const QString &section)
{
    const qsizetype sectionIndex = findSection(section);
    if (sectionIndex < 0)
        return;
    // Each later section is moved down by hand rather than with erase(): Qt 6.4's
    // QVarLengthArray loses the memory of lines it holds outside itself when another is moved
    // onto it, and erase() moves each later section onto the one before. Its move constructor
    // takes that memory over, so a slot is emptied first and then built from the next one;
    // moving never throws, so no slot is left empty. No second list of sections is needed.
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
    // piece with a surrogate is encoded by QString::toUtf8(), which the file has always been
    // written with: its encoder alone writes a lone surrogate as "?". Every other character
    // has one encoding. A piece is a whole name or line, so no pair of surrogates is split.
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
        appendSyntax(HeaderStart);
        append(section.name);
        appendSyntax(HeaderEnd);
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

void MemIniFile::UpdateFile()
{
    if (m_hasUnreadableBytes)
        keepUnreadableBytes();
    AtomicFile::replace(m_fileName, [this](const AtomicFile::Sink &sink) { encode(sink); });
}
