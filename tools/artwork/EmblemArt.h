#pragma once

#include <QImage>
#include <QString>

// The pictures outside the board: the result dialog's star, the About picture and the program
// icon, whose PNG sizes and SVG are drawn from the same geometry.
class EmblemArt
{
public:
    static constexpr int starSize = 48;
    static constexpr int aboutSize = 110;

    static QImage star(int scale);
    static QImage about(int scale);
    static QImage icon(int size);
    static QString iconSvg();
};
