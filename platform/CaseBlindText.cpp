#include "CaseBlindText.h"

#include <QChar>

namespace {

// The upper case of the character at position, one or two UTF-16 units, and its length. A
// mapping that would change the number of units keeps the character as it is.
char32_t upperCodePointAt(QStringView text, qsizetype position, qsizetype &length)
{
    const char16_t unit = text[position].unicode();
    if (unit < 0x80) {
        length = 1;
        return (unit >= u'a' && unit <= u'z') ? unit - (u'a' - u'A') : unit;
    }
    if (QChar::isHighSurrogate(unit) && position + 1 < text.size()
        && text[position + 1].isLowSurrogate()) {
        length = 2;
        const char32_t codePoint = QChar::surrogateToUcs4(unit, text[position + 1].unicode());
        const char32_t upper = QChar::toUpper(codePoint);
        return QChar::requiresSurrogates(upper) ? upper : codePoint;
    }
    length = 1;
    const char32_t upper = QChar::toUpper(char32_t(unit));
    return QChar::requiresSurrogates(upper) ? char32_t(unit) : upper;
}

} // namespace

namespace {

constexpr char16_t FirstNonAscii = 0x80;

// The upper-case code point at position, with the common ASCII case kept inline.
inline char32_t upperAt(QStringView text, qsizetype position, qsizetype &length)
{
    const char16_t unit = text[position].unicode();
    if (unit >= FirstNonAscii)
        return upperCodePointAt(text, position, length);
    length = 1;
    return (unit >= u'a' && unit <= u'z') ? unit - (u'a' - u'A') : unit;
}

} // namespace

bool CaseBlindText::equal(QStringView first, QStringView second)
{
    if (first.size() != second.size())
        return false;
    if (first == second)
        return true;
    qsizetype length = 0;
    qsizetype otherLength = 0;
    for (qsizetype position = 0; position < first.size(); position += length) {
        if (upperAt(first, position, length) != upperAt(second, position, otherLength)
            || length != otherLength)
            return false;
    }
    return true;
}

size_t CaseBlindText::hash(QStringView text, size_t seed)
{
    // FNV-1a over the upper-case code points: equal keys in any letter case hash alike.
    constexpr size_t FnvOffset = 14695981039346656037ULL;
    constexpr size_t FnvPrime = 1099511628211ULL;
    size_t hash = seed ^ FnvOffset;
    qsizetype length = 0;
    for (qsizetype position = 0; position < text.size(); position += length)
        hash = (hash ^ upperAt(text, position, length)) * FnvPrime;
    return hash;
}

QString CaseBlindText::upper(QStringView text)
{
    QString result;
    result.reserve(text.size());
    qsizetype length = 0;
    for (qsizetype position = 0; position < text.size(); position += length) {
        const char32_t upper = upperAt(text, position, length);
        // A character whose upper case would change its length stays as it is, so the result
        // keeps the lengths, and a lone surrogate stays a lone surrogate.
        if (length == 1)
            result.append(QChar(char16_t(upper)));
        else
            result.append(QChar::fromUcs4(upper));
    }
    return result;
}
