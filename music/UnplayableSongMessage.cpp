#include "UnplayableSongMessage.h"

#include <QMessageBox>

void UnplayableSongMessage::show(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, Title, text, QMessageBox::Ok, parent);
    // A file name is shown as written, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(QStringLiteral("UnplayableSongMessage"));
    box.exec();
}
