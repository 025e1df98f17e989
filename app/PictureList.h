#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QStringList>

// A list of same-sized pictures with an opacity mask, for the cards' bitmaps. Transparent
// pixels take the list's background colour, or the colour of the card under the picture when
// the list has none. Pictures are read on first use, in the resolution the card asks for (@2x
// on HiDPI).
class PictureList
{
public:
    explicit PictureList(const QStringList &resourcePaths, QColor background = QColor());

    int count() const { return m_paths.size(); }

    // Picture index as it shows over a card of colour under, made once and shared by every card
    // that shows it; null for an index outside the list.
    QPixmap pictureOver(int index, QColor under, qreal devicePixelRatio) const;

private:
    const QPixmap &picture(int index, qreal devicePixelRatio) const;

    QStringList m_paths;
    QColor m_background;
    mutable QList<QPixmap> m_loaded;
    mutable QList<QPixmap> m_composed;
};
