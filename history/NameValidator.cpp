#include "NameValidator.h"

namespace {

constexpr char16_t FirstPrintable = 32;

// The number of UTF-16 units of the character that ends just before position.
int lengthOfCharacterBefore(const QString &text, int position)
{
    const bool pair = position >= 2 && text[position - 1].isLowSurrogate()
        && text[position - 2].isHighSurrogate();
    return pair ? 2 : 1;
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
        const int length = lengthOfCharacterBefore(input, end);
        input.remove(end - length, length);
        if (position > 0)
            position -= length;
    }
}
