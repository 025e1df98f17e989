#include "PictureList.h"

#include <QFile>
#include <QPainter>

namespace {

QString highResolutionPath(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

} // namespace

PictureList::PictureList(const QStringList &resourcePaths, QColor background)
    : m_paths(resourcePaths)
    , m_background(background)
    , m_loaded(resourcePaths.size())
{ }

const QPixmap &PictureList::picture(int index, qreal devicePixelRatio) const
{
    QPixmap &loaded = m_loaded[index];
    if (loaded.isNull() || loaded.devicePixelRatio() < devicePixelRatio) {
        const QString &path = m_paths[index];
        const QString sharper = highResolutionPath(path);
        loaded = QPixmap(devicePixelRatio > 1 && QFile::exists(sharper) ? sharper : path);
    }
    return loaded;
}

void PictureList::GetBitmap(int index, QPixmap &bitmap) const
{
    if (index < 0 || index >= m_paths.size())
        return;
    QPainter painter(&bitmap);
    const QRectF target(QPointF(0, 0), bitmap.deviceIndependentSize());
    if (m_background.isValid())
        painter.fillRect(target, m_background);
    const QPixmap &source = picture(index, bitmap.devicePixelRatio());
    painter.drawPixmap(target, source, source.rect());
}
