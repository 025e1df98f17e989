#include "FixedDialog.h"

#include "FormStyle.h"

#include <QKeyEvent>
#include <QShowEvent>

FixedDialog::FixedDialog(int clientWidth, int clientHeight, QWidget *parent)
    : QDialog(parent)
    , m_scale(FormScale::forDesktop())
{
    setFont(m_scale.font());
    setFixedSize(m_scale.size(QSize(clientWidth, clientHeight)));
    setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void FixedDialog::showEvent(QShowEvent *event)
{
    // Only the program's own showing centres the dialog; a restore from the taskbar leaves it
    // where the player put it.
    if (!event->spontaneous())
        FormStyle::centreOnScreen(this);
    QDialog::showEvent(event);
}

void FixedDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
