/*
 * Gives dialogs a client size set through FormStyle, centres them at each showing and keeps Escape
 * from closing them.
 */
#include "FixedDialog.h"

#include "FormStyle.h"

#include <QKeyEvent>

FixedDialog::FixedDialog(int clientWidth, int clientHeight, QWidget *parent)
    : QDialog(parent)
{
    FormStyle::setUpDialog(this, clientWidth, clientHeight);
}

void FixedDialog::showEvent(QShowEvent *event)
{
    FormStyle::centreOnScreen(this);
    QDialog::showEvent(event);
}

void FixedDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject the dialog on Escape, so the key stops here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
