#pragma once

#include <QValidator>

// Keeps a player's name to what the history file can hold: no control characters (codes below
// 32, line breaks from a paste included), since a name is written as a section header and must
// stay on one line, and at most maxLength UTF-16 units made of whole characters. The limit is
// applied after stripping, so a pasted text keeps as much of its printable part as fits; a
// character as the reader sees it (a letter with its accents, an emoji with its modifiers and
// joined emoji, a flag) that does not fit whole is dropped whole, never cut apart.
class NameValidator : public QValidator
{
    Q_OBJECT

public:
    NameValidator(int maxLength, QObject *parent = nullptr);

    State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;

    static QString withoutControlCharacters(const QString &text);

private:
    void cutToLength(QString &input, int &position) const;

    int m_maxLength;
};
