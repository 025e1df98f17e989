/*
 * Composes card pictures on request and caches them in two stages. An index is bounds-checked,
 * then answered from the composed pixmap if its pixel ratio matches; otherwise the source is
 * loaded, or reused, and painted over a solid colour. Both caches are mutable lists parallel to
 * the paths, so const methods can fill them.
 */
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
    , m_composed(resourcePaths.size())
{ }

const QPixmap &PictureList::picture(int index, qreal devicePixelRatio) const
{
    QPixmap &loaded = m_loaded[index];
    // A source sharper than asked for is kept; only a coarser one is read again.
    if (loaded.isNull() || loaded.devicePixelRatio() < devicePixelRatio) {
        const QString &path = m_paths[index];
        const QString sharper = highResolutionPath(path);
        loaded = QPixmap(devicePixelRatio > 1 && QFile::exists(sharper) ? sharper : path);
    }
    return loaded;
}

QPixmap PictureList::pictureOver(int index, QColor under, qreal devicePixelRatio) const
{
    if (index < 0 || index >= m_paths.size())
        return {};
    QPixmap &composed = m_composed[index];
    if (composed.isNull() || composed.devicePixelRatio() != devicePixelRatio) {
        const QPixmap &source = picture(index, devicePixelRatio);
        // A source 200 pixels wide at ratio 2 measures 100 units, so at ratio 1.5 the result is
        // 150 pixels wide.
        composed = QPixmap((source.deviceIndependentSize() * devicePixelRatio).toSize());
        composed.setDevicePixelRatio(devicePixelRatio);
        composed.fill(m_background.isValid() ? m_background : under);
        QPainter painter(&composed);
        painter.drawPixmap(
            QRectF(QPointF(0, 0), composed.deviceIndependentSize()), source, source.rect());
    }
    return composed;
}
