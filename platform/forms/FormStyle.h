#pragma once

#include <QFont>
#include <QScreen>
#include <QWidget>

// What every window of the program shares: the 11-pixel dialog font of its classic layout, and
// dialogs centred on the screen.
namespace FormStyle {

inline constexpr int FontPixelHeight = 11;

inline QFont formFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(FontPixelHeight);
    return font;
}

// Dialogs open in the middle of the screen at every showing, wherever their owner stands.
inline void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace FormStyle
