/*
 * Fills a widget with green through its palette's Window colour, which autoFillBackground paints.
 */
#include "BoardSurface.h"

BoardSurface::BoardSurface(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Green);
    setPalette(palette);
}
