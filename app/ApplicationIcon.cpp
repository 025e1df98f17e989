/*
 * Builds an icon from the resource pictures whose side, read from the file name, is within a
 * limit.
 */
#include "ApplicationIcon.h"

#include <QDir>
#include <QFileInfo>

QIcon ApplicationIcon::upTo(int largestSide)
{
    QIcon icon;
    const QDir folder(QStringLiteral(":/icons"));
    for (const QString &name :
        folder.entryList({ QStringLiteral("brivando-*.png") }, QDir::Files)) {
        // A file named brivando-48.png gives 48.
        const int side = QFileInfo(name).baseName().section(u'-', 1).toInt();
        if (side <= largestSide)
            icon.addFile(folder.filePath(name), QSize(side, side));
    }
    return icon;
}
