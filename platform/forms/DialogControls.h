#pragma once

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QRect;
class QWidget;

// The controls of the dialogs' fixed layouts: each is made at its place in the dialog and
// given its object name, by which tests and tools find it.
namespace DialogControls {

QLabel *addLabel(
    QWidget *dialog, const char *objectName, const QString &text, const QRect &geometry);
QPushButton *addButton(
    QWidget *dialog, const char *objectName, const QString &text, const QRect &geometry);
// A sunken horizontal line across geometry.
QFrame *addRule(QWidget *dialog, const char *objectName, const QRect &geometry);

void setBold(QLabel *label);

} // namespace DialogControls
