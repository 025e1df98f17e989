#pragma once

#include <QImage>
#include <QString>

// The 79 x 79 card pictures (and their 2x forms): the faces, the back and the found marker.
class CardArt
{
public:
    // A light card with the emoji large in its middle; clipped corners are transparent.
    static QImage face(const QString &emoji, int scale);

    // A deep blue back; the outline and the dot grid are transparent so the white shows.
    static QImage back(int scale);

    // A soft green card with a tick, fully opaque; its clipped corners are painted board green
    // so a found pair still looks like turned cards.
    static QImage foundMarker(int scale);

    static QColor boardColour();
};
