#pragma once

#include <QFont>
#include <QString>

#include <array>

// Where the status line's three panels lie and the font of their texts. The classic panels
// (440, 130 and the rest of the line's 736 pixels, 19 high) hold the longest texts of real
// games at the desktop's default font, and keep their places at any font whose texts they
// hold. Under a larger desktop font the texts keep the desktop's size as far as the line's
// width allows: the last two panels widen to hold their texts, the first gives them the room
// (its text is right-aligned, beside them), and the line grows as tall as its text. Where even
// that is too narrow, the font shrinks until it is not.
class StatusLineLayout
{
public:
    static constexpr int PanelCount = 3;

    // The longest text each panel must hold whole.
    using Texts = std::array<QString, PanelCount>;
    using Widths = std::array<int, PanelCount>;

    // The classic line: its panels' widths, which make the line's width, and its height; and
    // the room a panel's frame and text indent take across, and its frame takes up and down.
    struct Classic
    {
        Widths widths;
        int height;
        int panelChromeAcross;
        int panelChromeDown;
    };

    QFont font;
    Widths widths {};
    int height = 0;

    static StatusLineLayout fitting(
        const QFont &desktop, const Texts &longest, const Classic &line);

private:
    static bool classicHolds(const QFont &font, const Texts &longest, const Classic &line);
    // Widens the last two panels of layout to hold their texts at its font and makes the line
    // as tall as its text; false when the first panel would then not hold its own.
    static bool widen(StatusLineLayout &layout, const Texts &longest, const Classic &line);
};
