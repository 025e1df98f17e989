#include "PictureList.h"

#include <QPainter>

PictureList::PictureList(const QStringList &resourcePaths, QColor background)
    : m_background(background)
{
    for (const QString &path : resourcePaths)
        m_pictures << QIcon(path);
}

void PictureList::GetBitmap(int index, QPixmap &bitmap) const
{
    if (index < 0 || index >= m_pictures.size())
        return;
    QPainter painter(&bitmap);
    const QRectF target(QPointF(0, 0), bitmap.deviceIndependentSize());
    if (m_background.isValid())
        painter.fillRect(target, m_background);
    const QPixmap picture = m_pictures[index].pixmap(target.size().toSize(), bitmap.devicePixelRatio());
    painter.drawPixmap(target, picture, picture.rect());
}
