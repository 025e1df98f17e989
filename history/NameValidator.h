#pragma once

#include <QValidator>

// Keeps the name field to what NameRules allow. The limit is applied after stripping, so a
// pasted text keeps as much of its printable part as fits.
class NameValidator : public QValidator
{
    Q_OBJECT

public:
    NameValidator(int maxLength, QObject *parent = nullptr);

    State validate(QString &input, int &position) const override;
    void fixup(QString &input) const override;

private:
    int m_maxLength;
};
