#pragma once

#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <cstddef>

// Names and keys compared as the history's lookup rules compare them: with letter case
// ignored, character by character, each character taken as its upper case where that keeps
// the length of the text (so "straße" is not "STRASSE").
//
// Text comes decoded, or as the file's UTF-8 bytes (valid UTF-8, as IniFileLines reads it).
// Either kind is compared and hashed by the same rule, so a text hashes alike in both: the
// file's names, nearly all ASCII, are compared and hashed eight bytes at a time without being
// decoded.
class CaseBlindText
{
public:
    static bool equal(QStringView first, QStringView second);
    static bool equal(QUtf8StringView first, QUtf8StringView second);
    // A hash that agrees with equal(): texts equal in any letter case hash alike, and a text
    // hashes alike in UTF-8 and decoded.
    static size_t hash(QStringView text, size_t seed = 0);
    static size_t hash(QUtf8StringView text, size_t seed = 0);
};

// A text as the key of a QHash that ignores letter case. It views text owned elsewhere, so an
// index of many names allocates nothing per name.
struct CaseBlindKey
{
    QStringView text;

    bool operator==(const CaseBlindKey &other) const
    {
        return CaseBlindText::equal(text, other.text);
    }
};

inline size_t qHash(const CaseBlindKey &key, size_t seed) noexcept
{
    return CaseBlindText::hash(key.text, seed);
}
