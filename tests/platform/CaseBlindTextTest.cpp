/*
 * Tests that CaseBlindText compares and hashes a text alike whether it comes as UTF-8 bytes or
 * decoded, and that texts found equal share a hash. A table of awkward texts is run against its
 * own case variants, fixed pairs pin down single rules, and the last test goes through the ASCII
 * pairs one by one against an answer worked out from the alphabet.
 */
#include "platform/CaseBlindText.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace {

// Texts around the eight characters the comparison takes at once, with letters beyond ASCII:
// "ı" and "ſ" have upper cases in ASCII, "é" and "\U00010428" have theirs beyond it, and "ß"
// has none of one letter.
const QString Texts[] = {
    QString(),
    QStringLiteral("a"),
    QStringLiteral("Intentos"),
    QStringLiteral("Player 12345"),
    QStringLiteral("Sixteen letters!"),
    QStringLiteral("\u0131van"),
    QStringLiteral("Bu\u017Fy bee of seven"),
    QStringLiteral("\u00E9mile"),
    QStringLiteral("seven c\u00E9"),
    QStringLiteral("stra\u00DFe"),
    QStringLiteral("deseret \U00010428"),
};

// This is the full upper case, which may change the length: "straße" with six letters becomes
// "STRASSE" with seven. It supplies the unequal partner that otherCase() avoids.
QString upper(const QString &text)
{
    return text.toUpper();
}

// The same text in another letter case where that keeps its length, as the rule takes it.
QString otherCase(const QString &text)
{
    // Each UTF-16 unit is changed by itself, so "Intentos" becomes "iNTENTOS", while the two
    // halves of "\U00010428" stay as they are. For that letter upper() supplies the other case.
    QString changed;
    for (const QChar character : text)
        changed += character.isLower() ? character.toUpper() : character.toLower();
    return changed.size() == text.size() ? changed : text;
}

TEST(CaseBlindText, Utf8AndDecodedTextAreComparedAndHashedAlike)
{
    for (const QString &text : Texts) {
        // No fixed answer is expected here, since "straße" and its full upper case differ. What
        // counts is that both forms of the text give the same answer.
        for (const QString &other : { text, otherCase(text), upper(text) }) {
            const QByteArray bytes = text.toUtf8();
            const QByteArray otherBytes = other.toUtf8();
            const bool equal = CaseBlindText::equal(text, other);
            EXPECT_EQ(
                CaseBlindText::equal(QUtf8StringView(bytes), QUtf8StringView(otherBytes)), equal)
                << text.toStdString() << " against " << other.toStdString();
            EXPECT_EQ(CaseBlindText::hash(QUtf8StringView(bytes), 1),
                CaseBlindText::hash(QStringView(text), 1))
                << text.toStdString();
            // Equal texts must hash alike. Unequal ones may share a hash by chance, so nothing is
            // asked of them.
            if (equal) {
                EXPECT_EQ(CaseBlindText::hash(QStringView(other), 1),
                    CaseBlindText::hash(QStringView(text), 1))
                    << text.toStdString() << " against " << other.toStdString();
            }
        }
    }
}

TEST(CaseBlindText, LettersAreTheirUpperCaseWhereThatKeepsTheLength)
{
    const auto equal = [](const char *first, const char *second) {
        // Both forms have to agree that the texts are equal before this says so.
        return CaseBlindText::equal(QUtf8StringView(first), QUtf8StringView(second))
            && CaseBlindText::equal(QString::fromUtf8(first), QString::fromUtf8(second));
    };
    EXPECT_TRUE(equal("player one", "PLAYER ONE"));
    // The dotless i takes two bytes and its upper case "I" one, so five bytes equal four. A
    // comparison that turned texts down for unequal byte counts would fail here.
    EXPECT_TRUE(equal("\xC4\xB1van", "IVAN"));
    EXPECT_TRUE(equal("bu\xC5\xBFy bee of seven", "BUSY BEE OF SEVEN"));
    EXPECT_TRUE(equal("\xC3\xA9mile", "\xC3\x89MILE"));
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_FALSE(equal("stra\xC3\x9F"
                       "e",
        "STRASSE"));
    EXPECT_FALSE(equal("player one", "player on"));
    // "[" and "{" are 0x5B and 0x7B, and "@" and "`" are 0x40 and 0x60. They differ by 0x20 just
    // as the two cases of a letter do, so ignoring that bit without checking for letters would
    // match them.
    EXPECT_FALSE(equal("[", "{"));
    EXPECT_FALSE(equal("@", "`"));
    EXPECT_EQ(CaseBlindText::hash(QUtf8StringView("\xC4\xB1van")),
        CaseBlindText::hash(QUtf8StringView("IVAN")));
}

// Whether two ASCII characters are one letter in two cases, or the same character: told from
// the alphabet itself.
bool sameAsciiLetterOrCharacter(char first, char second)
{
    const QByteArray lower = "abcdefghijklmnopqrstuvwxyz";
    const QByteArray upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The place in either alphabet, or -1 for a character that is no letter. "c" and "C" both give
    // 2, and index 2 of both alphabets names the characters that match.
    const qsizetype letter
        = lower.indexOf(first) >= 0 ? lower.indexOf(first) : upper.indexOf(first);
    return first == second
        || (letter >= 0 && (lower.at(letter) == second || upper.at(letter) == second));
}

TEST(CaseBlindText, EachAsciiCharacterMatchesItselfAndItsOtherCaseOnly)
{
    // Alone, and at each place of the eight characters that are compared at once.
    constexpr int FirstAscii = 1;
    constexpr int AsciiEnd = 128;
    const QByteArray filler = "Player 7";
    for (int firstCode = FirstAscii; firstCode < AsciiEnd; ++firstCode) {
        for (int secondCode = FirstAscii; secondCode < AsciiEnd; ++secondCode) {
            const char first = char(firstCode);
            const char second = char(secondCode);
            const bool expected = sameAsciiLetterOrCharacter(first, second);
            // Place -1 compares the two characters alone. Places 0 to 7 put them into the
            // eight-character filler, which makes nine comparisons for each pair.
            for (qsizetype place = -1; place < filler.size(); ++place) {
                QByteArray one = filler;
                QByteArray other = filler;
                if (place < 0) {
                    one = QByteArray(1, first);
                    other = QByteArray(1, second);
                } else {
                    one[place] = first;
                    other[place] = second;
                }
                const QString text = QString::fromLatin1(one);
                const QString otherText = QString::fromLatin1(other);
                // An assertion that ends the test at the first mismatch, since a broken rule could
                // otherwise print thousands of lines.
                ASSERT_EQ(
                    CaseBlindText::equal(QUtf8StringView(one), QUtf8StringView(other)), expected)
                    << "'" << one.toStdString() << "' against '" << other.toStdString() << "'";
                ASSERT_EQ(CaseBlindText::equal(text, otherText), expected)
                    << "'" << one.toStdString() << "' against '" << other.toStdString() << "'";
                if (expected) {
                    // The hash is taken across both differences at once: the bytes of one text
                    // against the decoded form of the other.
                    ASSERT_EQ(CaseBlindText::hash(QUtf8StringView(one), 1),
                        CaseBlindText::hash(QStringView(otherText), 1))
                        << "'" << one.toStdString() << "' against '" << other.toStdString() << "'";
                }
            }
        }
    }
}

} // namespace
