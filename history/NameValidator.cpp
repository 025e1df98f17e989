#include "NameValidator.h"

namespace {
constexpr char16_t FirstPrintable = 32;
}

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
    return Acceptable;
}

void NameValidator::fixup(QString &input) const
{
    input = withoutControlCharacters(input);
}
