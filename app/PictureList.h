#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QStringList>

// A list of same-sized pictures with an opacity mask, drawn into a card's bitmap. Transparent
// pixels take the list's background colour, or keep what the bitmap held when the list has
// none. Pictures are read on first use, in the resolution the bitmap asks for (@2x on HiDPI).
class PictureList
{
public:
    explicit PictureList(const QStringList &resourcePaths, QColor background = QColor());

    int Count() const { return m_paths.size(); }

    // Draws picture index into bitmap; an index outside the list draws nothing.
    void GetBitmap(int index, QPixmap &bitmap) const;

private:
    const QPixmap &picture(int index, qreal devicePixelRatio) const;

    QStringList m_paths;
    QColor m_background;
    mutable QList<QPixmap> m_loaded;
};
