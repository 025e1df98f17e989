/*
 * Creates labels, buttons and rules as children of a FixedDialog, which deletes them with itself,
 * and sets their geometry once through the dialog's scale().
 */
#include "DialogControls.h"

#include "FixedDialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace DialogControls {

QLabel *addLabel(
    FixedDialog *dialog, const char *objectName, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, dialog);
    label->setObjectName(QString::fromLatin1(objectName));
    // At a scale of 1.5 both ways, a height of 13 gives 19.5 and is rounded to 20.
    label->setGeometry(dialog->scale().rect(geometry));
    return label;
}

QPushButton *addButton(
    FixedDialog *dialog, const char *objectName, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGeometry(dialog->scale().rect(geometry));
    return button;
}

QFrame *addRule(FixedDialog *dialog, const char *objectName, const QRect &geometry)
{
    auto *rule = new QFrame(dialog);
    rule->setObjectName(QString::fromLatin1(objectName));
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setGeometry(dialog->scale().rect(geometry));
    return rule;
}

// Changes a copy of the label's font and sets it back, so family and size stay as they were.
void setBold(QLabel *label)
{
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
}

} // namespace DialogControls
