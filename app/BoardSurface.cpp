#include "BoardSurface.h"

#include <QMouseEvent>

BoardSurface::BoardSurface(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Green);
    setPalette(palette);
}

void BoardSurface::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps its release here.
    event->accept();
}

void BoardSurface::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT released(event->button());
}
