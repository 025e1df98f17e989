#include "DialogControls.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace DialogControls {

QLabel *addLabel(
    QWidget *dialog, const char *objectName, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, dialog);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setGeometry(geometry);
    return label;
}

QPushButton *addButton(
    QWidget *dialog, const char *objectName, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGeometry(geometry);
    return button;
}

QFrame *addRule(QWidget *dialog, const char *objectName, const QRect &geometry)
{
    auto *rule = new QFrame(dialog);
    rule->setObjectName(QString::fromLatin1(objectName));
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setGeometry(geometry);
    return rule;
}

void setBold(QLabel *label)
{
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
}

} // namespace DialogControls
