#include "NameRules.h"

#include <QTextBoundaryFinder>

#include <utility>

namespace NameRules {

namespace {

    constexpr char16_t FirstPrintable = 32;

    bool isControl(QChar character)
    {
        return character.unicode() < FirstPrintable;
    }

    // The user-perceived character (grapheme cluster) that holds the unit just before
    // position: a letter with its combining marks, an emoji with its modifiers and joined
    // emoji, a flag's two halves. Returns its first unit and its length in units.
    std::pair<int, int> characterBefore(const QString &text, int position)
    {
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        characters.setPosition(position);
        const int end = characters.isAtBoundary() ? position : int(characters.toNextBoundary());
        characters.setPosition(end);
        const int start = int(characters.toPreviousBoundary());
        return { start, end - start };
    }

} // namespace

QString withoutControlCharacters(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar character : text) {
        if (!isControl(character))
            clean.append(character);
    }
    return clean;
}

int controlCharactersBefore(const QString &text, int position)
{
    int count = 0;
    for (int i = 0; i < position && i < text.size(); ++i) {
        if (isControl(text[i]))
            ++count;
    }
    return count;
}

void cutToLength(QString &input, int &position, int maxLength)
{
    // A length limit drops the end of an insertion, so the characters that do not fit are taken
    // from the caret back.
    while (input.size() > maxLength) {
        const int end = position > 0 ? position : int(input.size());
        const auto [start, length] = characterBefore(input, end);
        input.remove(start, length);
        if (position > 0)
            position = start;
    }
}

} // namespace NameRules
