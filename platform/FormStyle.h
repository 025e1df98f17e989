#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// What every window of the program shares: the 11-pixel dialog font of its classic layout and
// fixed, centred dialog frames.
namespace FormStyle {

inline constexpr int FontPixelHeight = 11;

inline QFont formFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(FontPixelHeight);
    return font;
}

// A dialog with a fixed client area and a title bar holding the close box only.
inline void setUpDialog(QWidget *dialog, int clientWidth, int clientHeight)
{
    dialog->setFont(formFont());
    dialog->setFixedSize(clientWidth, clientHeight);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

} // namespace FormStyle
