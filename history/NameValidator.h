#pragma once

#include <QValidator>

// Keeps control characters (codes below 32, line breaks from a paste included) out of a
// player's name: a name is written as a section header and must stay on one line.
class NameValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;

    static QString withoutControlCharacters(const QString &text);
};
