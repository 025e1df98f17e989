/*
 * Centres a window, frame included, on its screen's full geometry, and leaves it in place without
 * a screen.
 */
#include "ScreenCentre.h"

#include <QScreen>
#include <QWidget>

namespace ScreenCentre {

void centre(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->geometry().center());
    window->move(frame.topLeft());
}

} // namespace ScreenCentre
