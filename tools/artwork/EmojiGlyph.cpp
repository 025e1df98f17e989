/*
 * Draws a colour emoji onto an oversized transparent canvas, finds the box of pixels that received
 * paint, and returns just that part. Scaling to a requested size is a separate last step that
 * works on the cropped picture, so empty padding does not count toward the size.
 */
#include "EmojiGlyph.h"

#include <QFont>
#include <QFontInfo>
#include <QPainter>

namespace {
// The font's colour bitmaps are 136 pixels wide, drawn unscaled at this pixel size.
constexpr int nativePixelSize = 109;
constexpr int canvasSide = 192;

QRect drawnBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    // Stays null when nothing was drawn, and QImage::copy then returns the whole canvas.
    return bounds;
}
} // namespace

bool EmojiGlyph::fontAvailable()
{
    // Qt substitutes another font silently, so the resolved family is compared with the requested
    // one.
    QFont font(QString::fromLatin1(fontFamily));
    return QFontInfo(font).family() == QLatin1String(fontFamily);
}

QImage EmojiGlyph::render(const QString &text)
{
    QImage canvas(canvasSide, canvasSide, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QFont font(QString::fromLatin1(fontFamily));
    font.setPixelSize(nativePixelSize);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black); // colour glyphs ignore it, but a null pen draws nothing
    painter.drawText(canvas.rect(), Qt::AlignCenter, text);
    painter.end();
    return canvas.copy(drawnBounds(canvas));
}

QImage EmojiGlyph::fitted(const QString &text, int side)
{
    return render(text).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
