#include "NameValidator.h"

#include <QTextBoundaryFinder>

#include <utility>

namespace {

constexpr char16_t FirstPrintable = 32;

// The user-perceived character (grapheme cluster) that holds the unit just before position:
// a letter with its combining marks, an emoji with its modifiers and joined emoji, a flag's
// two halves. Returns its first unit and its length in units.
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

NameValidator::NameValidator(int maxLength, QObject *parent)
    : QValidator(parent)
    , m_maxLength(maxLength)
{ }

QString NameValidator::withoutControlCharacters(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar character : text) {
        if (character.unicode() >= FirstPrintable)
            clean.append(character);
    }
    return clean;
}

QValidator::State NameValidator::validate(QString &input, int &position) const
{
    // Stripping rather than rejecting keeps the printable part of a pasted text.
    int removedBeforeCaret = 0;
    for (int i = 0; i < position && i < input.size(); ++i) {
        if (input[i].unicode() < FirstPrintable)
            ++removedBeforeCaret;
    }
    input = withoutControlCharacters(input);
    position -= removedBeforeCaret;
    cutToLength(input, position);
    return Acceptable;
}

void NameValidator::fixup(QString &input) const
{
    input = withoutControlCharacters(input);
    int end = int(input.size());
    cutToLength(input, end);
}

void NameValidator::cutToLength(QString &input, int &position) const
{
    // What was just typed or pasted ends at the caret, so the characters that do not fit are
    // taken from there, as a length limit drops the end of an insertion.
    while (input.size() > m_maxLength) {
        const int end = position > 0 ? position : int(input.size());
        const auto [start, length] = characterBefore(input, end);
        input.remove(start, length);
        if (position > 0)
            position = start;
    }
}
