#include "CaseBlindText.h"

#include "platform/IniFileLines.h"
#include "platform/TextUnits.h"

#include <QChar>
#include <QVarLengthArray>
#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

using TextUnits::FirstNonAscii;

// Up to eight ASCII characters side by side in a word, one to a byte, the first in the lowest.
constexpr qsizetype WordBytes = sizeof(std::uint64_t);
constexpr unsigned ByteBits = 8;
constexpr std::uint64_t Ones = 0x0101010101010101ULL;
constexpr std::uint64_t HighBits = Ones * FirstNonAscii;
// A word read from memory holds its first byte in its lowest.
constexpr bool LowByteFirst = std::endian::native == std::endian::little;
// Texts of this many characters are decoded without an allocation.
constexpr qsizetype ShortText = 64;

bool isAscii(std::uint64_t word)
{
    return (word & HighBits) == 0;
}

// The word's ASCII characters in upper case: those from "a" to "z" lose the case bit. No byte
// is above 0x7F, so no sum carries into the next byte.
std::uint64_t upperAscii(std::uint64_t ascii)
{
    const std::uint64_t fromA = ascii + Ones * (FirstNonAscii - u'a');
    const std::uint64_t pastZ = ascii + Ones * (FirstNonAscii - u'z' - 1);
    constexpr unsigned HighToCaseBit = 2;
    return ascii - (((fromA & ~pastZ) & HighBits) >> HighToCaseBit);
}

// The upper case of any character but an ASCII one at position, one or two UTF-16 units, and
// its length. A mapping that would change the number of units keeps the character as it is.
char32_t upperBeyondAscii(QStringView text, qsizetype position, qsizetype &length)
{
    const char16_t unit = text[position].unicode();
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

// The upper-case code point at position, with the common ASCII case kept inline.
inline char32_t upperAt(QStringView text, qsizetype position, qsizetype &length)
{
    const char16_t unit = text[position].unicode();
    if (unit >= FirstNonAscii)
        return upperBeyondAscii(text, position, length);
    length = 1;
    return char32_t(upperAscii(unit));
}

// The count bytes at bytes, at most eight, as a word.
std::uint64_t bytesAt(const char *bytes, qsizetype count)
{
    if constexpr (LowByteFirst) {
        // Names and keys are short: a word is read in at most two pieces, which may overlap.
        constexpr qsizetype HalfBytes = sizeof(std::uint32_t);
        if (count == WordBytes) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, sizeof word);
            return word;
        }
        if (count >= HalfBytes) {
            std::uint32_t first = 0;
            std::uint32_t last = 0;
            std::memcpy(&first, bytes, sizeof first);
            std::memcpy(&last, bytes + count - HalfBytes, sizeof last);
            return first | std::uint64_t(last) << (ByteBits * (count - HalfBytes));
        }
        if (count == 0)
            return 0;
        // The first, the middle and the last byte are all there are.
        const qsizetype middle = count / 2;
        return std::uint64_t(TextUnits::unit(bytes[0]))
            | std::uint64_t(TextUnits::unit(bytes[middle])) << (ByteBits * middle)
            | std::uint64_t(TextUnits::unit(bytes[count - 1])) << (ByteBits * (count - 1));
    } else {
        std::uint64_t word = 0;
        for (qsizetype at = count - 1; at >= 0; --at)
            word = word << ByteBits | TextUnits::unit(bytes[at]);
        return word;
    }
}

// Eight UTF-16 units as a word of ASCII characters, when each is one.
bool asciiUnitsAt(const QChar *units, std::uint64_t &word)
{
    if constexpr (LowByteFirst) {
        // Four units to a word, each found to be ASCII by its bits above the lowest seven, and
        // then gathered into the low half of the word a byte apart.
        constexpr std::uint64_t BeyondAscii = 0xFF80FF80FF80FF80ULL;
        constexpr std::uint64_t PairLow = 0x0000FFFF0000FFFFULL;
        constexpr std::uint64_t HalfLow = 0x00000000FFFFFFFFULL;
        constexpr unsigned HalfBits = 32;
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        std::memcpy(&first, units, sizeof first);
        std::memcpy(&second, units + WordBytes / 2, sizeof second);
        if (((first | second) & BeyondAscii) != 0)
            return false;
        const auto gathered = [](std::uint64_t four) {
            four = (four | four >> ByteBits) & PairLow;
            return (four | four >> (2 * ByteBits)) & HalfLow;
        };
        word = gathered(first) | gathered(second) << HalfBits;
        return true;
    } else {
        word = 0;
        for (qsizetype at = WordBytes - 1; at >= 0; --at) {
            if (units[at].unicode() >= FirstNonAscii)
                return false;
            word = word << ByteBits | units[at].unicode();
        }
        return true;
    }
}

enum class AsciiMatch
{
    Same,
    Different,
    BeyondAscii,
};

// Whether two words of bytes are the same ASCII characters in any letter case.
AsciiMatch compareAscii(std::uint64_t first, std::uint64_t second)
{
    if (!isAscii(first | second))
        return AsciiMatch::BeyondAscii;
    if (first == second || upperAscii(first) == upperAscii(second))
        return AsciiMatch::Same;
    return AsciiMatch::Different;
}

// The text of valid UTF-8, decoded as IniFileLines decodes it, into units.
QStringView decodedInto(QUtf8StringView text, QVarLengthArray<QChar, ShortText> &units)
{
    units.resize(text.size());
    return QStringView(units.data(), IniFileLines::decode(text, units.data()));
}

// Whether texts in UTF-8 are equal, decoded. Kept out of line: most texts are ASCII, and
// their comparison needs none of its room.
Q_NEVER_INLINE bool equalDecoded(QUtf8StringView first, QUtf8StringView second)
{
    QVarLengthArray<QChar, ShortText> firstUnits;
    QVarLengthArray<QChar, ShortText> secondUnits;
    return CaseBlindText::equal(decodedInto(first, firstUnits), decodedInto(second, secondUnits));
}

// Hashes the code points of a text in upper case, as equal() compares them. ASCII ones go
// eight to a word and any other goes alone, so that a text gives the same words read a
// character or a word at a time, decoded or in UTF-8.
class Hasher
{
public:
    explicit Hasher(size_t seed)
        : m_hash(std::uint64_t(seed) ^ Offset)
    { }

    // Whether the next character begins a word: only then may a word of them be added.
    bool atWordStart() const { return m_count == 0; }
    // Up to eight ASCII characters in upper case, at the start of a word.
    void addWord(std::uint64_t upper, qsizetype count)
    {
        if (count == WordBytes) {
            mix(upper);
            return;
        }
        m_pending = upper;
        m_count = count;
    }
    void add(char32_t upper)
    {
        if (upper >= FirstNonAscii) {
            endWord();
            mix(CodePointMark | std::uint64_t(upper) << ByteBits);
            return;
        }
        m_pending |= std::uint64_t(upper) << (m_count * ByteBits);
        if (++m_count == WordBytes) {
            mix(m_pending);
            m_pending = 0;
            m_count = 0;
        }
    }
    // Adds the text's characters from the current position on.
    void addText(QStringView text)
    {
        qsizetype position = 0;
        while (position < text.size()) {
            std::uint64_t word = 0;
            if (atWordStart() && text.size() - position >= WordBytes
                && asciiUnitsAt(text.data() + position, word)) {
                addWord(upperAscii(word), WordBytes);
                position += WordBytes;
                continue;
            }
            qsizetype length = 0;
            add(upperAt(text, position, length));
            position += length;
        }
    }
    // Adds the text of valid UTF-8 from the current position on, decoded; out of line, as
    // for equalDecoded().
    Q_NEVER_INLINE void addDecoded(QUtf8StringView text)
    {
        QVarLengthArray<QChar, ShortText> units;
        addText(decodedInto(text, units));
    }
    size_t result()
    {
        endWord();
        // Every bit of the result depends on every bit of the text: a table takes the low ones.
        m_hash ^= m_hash >> MixShift;
        m_hash *= Multiplier;
        m_hash ^= m_hash >> MixShift;
        return size_t(m_hash);
    }

private:
    // A word of fewer than eight characters has a mark after its last, and a code point beyond
    // ASCII has one in its lowest byte, where no word has it: no two texts give the same words.
    void endWord()
    {
        if (m_count == 0)
            return;
        mix(m_pending | std::uint64_t(FirstNonAscii) << (m_count * ByteBits));
        m_pending = 0;
        m_count = 0;
    }
    void mix(std::uint64_t word)
    {
        m_hash = (m_hash ^ word) * Multiplier;
        m_hash ^= m_hash >> MixShift;
    }

    static constexpr std::uint64_t Offset = 14695981039346656037ULL;
    static constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15ULL;
    static constexpr int MixShift = 29;
    static constexpr std::uint64_t CodePointMark = 0xFF;
    std::uint64_t m_hash;
    std::uint64_t m_pending = 0;
    qsizetype m_count = 0;
};

} // namespace

bool CaseBlindText::equal(QStringView first, QStringView second)
{
    if (first.size() != second.size())
        return false;
    if (first == second)
        return true;
    // ASCII is compared a word at a time, and from the first word with a character beyond it,
    // character by character.
    qsizetype position = 0;
    for (; first.size() - position >= WordBytes; position += WordBytes) {
        std::uint64_t firstWord = 0;
        std::uint64_t secondWord = 0;
        if (!asciiUnitsAt(first.data() + position, firstWord)
            || !asciiUnitsAt(second.data() + position, secondWord))
            break;
        if (compareAscii(firstWord, secondWord) == AsciiMatch::Different)
            return false;
    }
    qsizetype length = 0;
    qsizetype otherLength = 0;
    for (; position < first.size(); position += length) {
        if (upperAt(first, position, length) != upperAt(second, position, otherLength)
            || length != otherLength)
            return false;
    }
    return true;
}

bool CaseBlindText::equal(QUtf8StringView first, QUtf8StringView second)
{
    // ASCII is compared a word at a time. From the first word with a character beyond ASCII
    // the rest of both is decoded, as texts of different lengths in UTF-8 may still be equal.
    const qsizetype common = std::min(first.size(), second.size());
    for (qsizetype position = 0; position < common; position += WordBytes) {
        const qsizetype count = std::min(WordBytes, common - position);
        switch (compareAscii(
            bytesAt(first.data() + position, count), bytesAt(second.data() + position, count))) {
        case AsciiMatch::Different:
            return false;
        case AsciiMatch::BeyondAscii:
            return equalDecoded(first.sliced(position), second.sliced(position));
        case AsciiMatch::Same:
            break;
        }
    }
    // Any byte left over is at least one more character.
    return first.size() == second.size();
}

size_t CaseBlindText::hash(QStringView text, size_t seed)
{
    Hasher hasher(seed);
    hasher.addText(text);
    return hasher.result();
}

size_t CaseBlindText::hash(QUtf8StringView text, size_t seed)
{
    // Each word is added whole or, from the first with a character beyond ASCII, the rest of
    // the text decoded.
    Hasher hasher(seed);
    for (qsizetype position = 0; position < text.size(); position += WordBytes) {
        const qsizetype count = std::min(WordBytes, text.size() - position);
        const std::uint64_t word = bytesAt(text.data() + position, count);
        if (!isAscii(word)) {
            hasher.addDecoded(text.sliced(position));
            break;
        }
        hasher.addWord(upperAscii(word), count);
    }
    return hasher.result();
}
