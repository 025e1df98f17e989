#pragma once

#include <QImage>
#include <QString>

// One colour emoji from the Noto Color Emoji font, cropped to its drawn pixels.
class EmojiGlyph
{
public:
    static constexpr const char *fontFamily = "Noto Color Emoji";

    // Draws the glyph at the font's own bitmap size, so later scaling only ever shrinks it.
    static QImage render(const QString &text);

    // The glyph scaled smoothly to fit a square box of the given side.
    static QImage fitted(const QString &text, int side);

    static bool fontAvailable();
};
