#pragma once

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QSize>

// How the classic layouts of the dialogs meet the desktop's text size. They were drawn in
// pixels for an 11-pixel font; at the desktop's default font (or a smaller one) they keep
// those pixels and that font. Under a larger desktop font a dialog takes the desktop's font
// and grows with it as dialog units do: widths in proportion to the font's average character
// width, heights to its line height, so every text keeps the room it had.
class FormScale
{
public:
    // The classic layout: its own font, every pixel as drawn.
    FormScale();

    // The layout for a desktop whose font is desktop.
    explicit FormScale(const QFont &desktop);

    // The layout for the application's font, which the desktop's platform theme sets.
    static FormScale forDesktop();

    // The largest desktop font that keeps the classic layout, in pixels: Qt's own default,
    // 9 points at 96 dots per inch.
    static constexpr int LargestClassicDesktopPixels = 12;

    // The font the dialog's texts take.
    QFont font() const { return m_font; }

    bool isClassic() const { return m_horizontal == 1.0 && m_vertical == 1.0; }

    // A place or size of the classic layout, in this one.
    QRect rect(const QRect &classic) const;
    QSize size(const QSize &classic) const;
    int width(int classic) const;
    int height(int classic) const;

    // The picture of the file at path (with its sharper @2x version beside it) that fills a
    // place of classic size in the classic layout, as large as this one makes that place (a
    // picture keeps its shape, so it grows as the lesser of the two directions does), for a
    // screen of devicePixelRatio.
    QPixmap picture(const QString &path, const QSize &classic, qreal devicePixelRatio) const;

private:
    QFont m_font;
    qreal m_horizontal = 1.0;
    qreal m_vertical = 1.0;
};
