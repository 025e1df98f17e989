#pragma once

#include <QString>

class FixedDialog;
class QFrame;
class QLabel;
class QPushButton;
class QRect;

// The controls of the dialogs' fixed layouts: each is made at its place in the dialog, given
// in the classic layout's pixels and laid out at the dialog's scale, and given its object name,
// by which tests and tools find it.
namespace DialogControls {

QLabel *addLabel(
    FixedDialog *dialog, const char *objectName, const QString &text, const QRect &geometry);
QPushButton *addButton(
    FixedDialog *dialog, const char *objectName, const QString &text, const QRect &geometry);
// A sunken horizontal line across geometry.
QFrame *addRule(FixedDialog *dialog, const char *objectName, const QRect &geometry);

void setBold(QLabel *label);

} // namespace DialogControls
