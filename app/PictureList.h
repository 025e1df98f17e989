#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStringList>

// A list of same-sized pictures with an opacity mask, drawn into a card's bitmap. Transparent
// pixels take the list's background colour, or keep what the bitmap held when the list has
// none.
class PictureList
{
public:
    PictureList(const QStringList &resourcePaths, QColor background = QColor());

    int Count() const { return m_pictures.size(); }

    // Draws picture index into bitmap; an index outside the list draws nothing.
    void GetBitmap(int index, QPixmap &bitmap) const;

private:
    // Icons, so that a HiDPI bitmap gets the @2x artwork.
    QList<QIcon> m_pictures;
    QColor m_background;
};
