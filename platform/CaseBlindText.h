#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

// Names and keys compared as the history's lookup rules compare them: with letter case
// ignored, character by character, each character taken as its upper case where that keeps
// the length of the text (so "straße" is not "STRASSE").
class CaseBlindText
{
public:
    static bool equal(QStringView first, QStringView second);
    // A hash that agrees with equal(): texts equal in any letter case hash alike.
    static size_t hash(QStringView text, size_t seed = 0);
    // The text as equal() compares it: two texts are equal exactly when these are the same.
    static QString upper(QStringView text);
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
