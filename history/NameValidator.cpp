/*
 * Repairs the name in place instead of refusing it, so validate() reports Acceptable for whatever
 * is left, even an empty text.
 */
#include "NameValidator.h"

#include "history/NameRules.h"

NameValidator::NameValidator(int maxLength, QObject *parent)
    : QValidator(parent)
    , m_maxLength(maxLength)
{ }

QValidator::State NameValidator::validate(QString &input, int &position) const
{
    // Stripping rather than rejecting keeps the printable part of a pasted text.
    position -= NameRules::controlCharactersBefore(input, position);
    // Comes after the caret's correction, which counts the control characters still in the text.
    input = NameRules::withoutControlCharacters(input);
    NameRules::cutToLength(input, position, m_maxLength);
    return Acceptable;
}

void NameValidator::fixup(QString &input) const
{
    input = NameRules::withoutControlCharacters(input);
    // With no caret given, the cut works back from the end.
    int end = int(input.size());
    NameRules::cutToLength(input, end, m_maxLength);
}
