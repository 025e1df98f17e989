#include "StatusLineLayout.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <numeric>

namespace {

// Below this a status text stops being readable; the fitting goes no smaller.
constexpr int SmallestPixelSize = 8;

// Room enough for any one line of a status text.
constexpr int Unbounded = 100000;

// The room a text takes, measured as a label measures it for its size hint.
QSize textSize(const QFontMetrics &metrics, const QString &text)
{
    return metrics.boundingRect(QRect(0, 0, Unbounded, Unbounded), Qt::AlignLeft, text).size();
}

} // namespace

StatusLineLayout StatusLineLayout::fitting(
    const QFont &desktop, const Texts &longest, const Classic &line)
{
    StatusLineLayout layout { desktop, line.widths, line.height };
    // The desktop may give its font in points: the size it comes out at on this screen.
    for (int pixels = std::max(QFontInfo(desktop).pixelSize(), SmallestPixelSize);
         pixels >= SmallestPixelSize; --pixels) {
        layout.font.setPixelSize(pixels);
        if (classicHolds(layout.font, longest, line))
            return { layout.font, line.widths, line.height };
        if (widen(layout, longest, line))
            return layout;
    }
    return { layout.font, line.widths, line.height };
}

bool StatusLineLayout::classicHolds(const QFont &font, const Texts &longest, const Classic &line)
{
    const QFontMetrics metrics(font);
    for (int panel = 0; panel < PanelCount; ++panel) {
        const QSize text = textSize(metrics, longest[panel]);
        if (text.width() > line.widths[panel] - line.panelChromeAcross
            || text.height() > line.height - line.panelChromeDown)
            return false;
    }
    return true;
}

bool StatusLineLayout::widen(StatusLineLayout &layout, const Texts &longest, const Classic &line)
{
    const QFontMetrics metrics(layout.font);
    Widths needs {};
    int textHeight = 0;
    for (int panel = 0; panel < PanelCount; ++panel) {
        const QSize text = textSize(metrics, longest[panel]);
        needs[panel] = text.width() + line.panelChromeAcross;
        textHeight = std::max(textHeight, text.height());
    }
    const int lineWidth = std::accumulate(line.widths.begin(), line.widths.end(), 0);
    for (int panel = 1; panel < PanelCount; ++panel)
        layout.widths[panel] = std::max(line.widths[panel], needs[panel]);
    layout.widths[0] = lineWidth - layout.widths[1] - layout.widths[2];
    layout.height = std::max(line.height, textHeight + line.panelChromeDown);
    return layout.widths[0] >= needs[0];
}
