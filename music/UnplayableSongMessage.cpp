#include "UnplayableSongMessage.h"

#include <QMessageBox>

void UnplayableSongMessage::show(QWidget *parent, const QString &text)
{
    // Shown without waiting for the player to close it, so that whatever asked for the song (a
    // click, a menu, a screen reader's action) has its answer at once; the box is modal to the
    // whole program all the same.
    auto *box = new QMessageBox(QMessageBox::Information, Title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // A file name is shown as written, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setObjectName(QStringLiteral("UnplayableSongMessage"));
    box->show();
}
