#include "StatusLineFont.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

namespace {

// Below this a status text stops being readable; the fitting goes no smaller.
constexpr int SmallestPixelSize = 8;

} // namespace

QFont StatusLineFont::fitting(const QFont &desktop, const QList<Fit> &texts, int height)
{
    QFont font = desktop;
    // The desktop may give its font in points: the size it comes out at on this screen.
    for (int pixels = std::max(QFontInfo(desktop).pixelSize(), SmallestPixelSize);
         pixels > SmallestPixelSize; --pixels) {
        font.setPixelSize(pixels);
        if (fits(font, texts, height))
            return font;
    }
    font.setPixelSize(SmallestPixelSize);
    return font;
}

bool StatusLineFont::fits(const QFont &font, const QList<Fit> &texts, int height)
{
    const QFontMetrics metrics(font);
    if (metrics.height() > height)
        return false;
    return std::all_of(texts.begin(), texts.end(),
        [&metrics](const Fit &fit) { return metrics.horizontalAdvance(fit.text) <= fit.width; });
}
