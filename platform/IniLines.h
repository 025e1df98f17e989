#pragma once

#include "platform/TextUnits.h"

#include <QByteArrayView>
#include <QChar>
#include <QStringDecoder>
#include <QStringView>

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The reading rules of the history's INI files, for lines of text either decoded or as UTF-8
// bytes. The syntax and the blanks are all ASCII, and no byte of a longer UTF-8 sequence is, so
// splitting and trimming the bytes finds exactly what splitting and trimming the decoded text
// finds.
namespace IniLines {

constexpr char16_t CommentStart = u';';
constexpr char16_t HeaderStart = u'[';
constexpr char16_t HeaderEnd = u']';
constexpr char16_t KeySeparator = u'=';
constexpr char16_t HighestBlank = 32;

using TextUnits::unit;

// The decoder of the reading rules: a mark at the start of the file is skipped by hand
// beforehand, so any other is text like any other character.
inline QStringDecoder decoder()
{
    return QStringDecoder(QStringConverter::Utf8,
        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
}

inline bool isLineEnd(char16_t unit)
{
    return unit == u'\r' || unit == u'\n';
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

// Whether a trimmed line is a header: "[", a name, "]".
template<typename View>
bool isHeader(View line)
{
    return line.size() >= 2 && unit(line.front()) == HeaderStart && unit(line.back()) == HeaderEnd;
}

// The position of the first CR or LF at or after from, or the end of the text.
inline qsizetype lineEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && !isLineEnd(unit(text[from])))
        ++from;
    return from;
}

inline qsizetype lineEnd(QByteArrayView text, qsizetype from)
{
    // A large history is mostly short lines: eight bytes are looked at at once, which finds a
    // line end in one or two steps.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t Ones = 0x0101010101010101ULL;
        constexpr std::uint64_t HighBits = 0x8080808080808080ULL;
        constexpr std::uint64_t LineFeeds = Ones * '\n';
        constexpr std::uint64_t Returns = Ones * '\r';
        for (; from + qsizetype(sizeof(std::uint64_t)) <= text.size();
             from += qsizetype(sizeof(std::uint64_t))) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + from, sizeof word);
            // A byte of a ^ b is zero where they match; the lowest such byte is found exactly,
            // as only bytes above a zero one can be marked wrongly.
            const std::uint64_t feeds = word ^ LineFeeds;
            const std::uint64_t returns = word ^ Returns;
            const std::uint64_t found
                = (((feeds - Ones) & ~feeds) | ((returns - Ones) & ~returns)) & HighBits;
            if (found != 0)
                return from + std::countr_zero(found) / 8;
        }
    }
    while (from < text.size() && !isLineEnd(unit(text[from])))
        ++from;
    return from;
}

// Reads lines by the rules: every header calls onSection(name), and every other line in a
// section calls onLine(line, key, value) with the line, its key and its value trimmed (key and
// value null for a line without "="). Lines before the first header and comments are skipped.
// inSection carries over from one piece of a file to the next.
template<typename View, typename OnSection, typename OnLine>
void scan(View text, bool &inSection, OnSection onSection, OnLine onLine)
{
    // The lines handed on view text; a string passed here would be copied and they would not.
    static_assert(std::is_same_v<View, QStringView> || std::is_same_v<View, QByteArrayView>);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = lineEnd(text, start);
        const View line = trimmed(text.sliced(start, end - start));
        if (end + 1 < text.size() && unit(text[end]) == u'\r' && unit(text[end + 1]) == u'\n')
            ++end;
        start = end + 1;

        if (line.isEmpty() || unit(line.front()) == CommentStart)
            continue;
        if (isHeader(line)) {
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

} // namespace IniLines
