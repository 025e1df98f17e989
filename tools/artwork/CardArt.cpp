/*
 * Paints the three kinds of card picture in logical units of a 79-unit card, scaled up by the
 * painter. Each starts from blankCard(), gets its body and decoration with antialiasing, and goes
 * through applyMask() last. That order matters: the mask turns the soft alpha values left by
 * drawing into fully opaque or fully transparent ones, so nothing may be painted after it. The
 * hole rules come from CardShape, which the self-check reads as well.
 */
#include "CardArt.h"

#include "CardShape.h"
#include "EmojiGlyph.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor faceEdgeTop(0xc8, 0xc0, 0xad);
const QColor faceEdgeBottom(0x96, 0x8b, 0x74);
const QColor faceTop(0xff, 0xff, 0xff);
const QColor faceBottom(0xf1, 0xec, 0xe0);
constexpr int emojiBox = 60;
constexpr qreal innerRadius = 4.0;

const QColor backBody(0x1b, 0x2f, 0x6e);
const QColor backFrame(0x4a, 0x6c, 0xc4);
const QColor backEmblem(0x2b, 0x47, 0x99);
constexpr qreal backFrameInset = 5.5;
constexpr qreal backEmblemRadius = 22.0;

const QColor markerEdgeTop(0xa3, 0xc7, 0xaa);
const QColor markerEdgeBottom(0x77, 0x9f, 0x80);
const QColor markerTop(0xee, 0xf6, 0xee);
const QColor markerBottom(0xd8, 0xea, 0xda);
const QColor markerDisc(0xc3, 0xe0, 0xc8);
const QColor markerTick(0x2e, 0x7d, 0x32);
constexpr qreal markerDiscRadius = 27.0;
constexpr qreal markerTickWidth = 8.0;

// A new QImage holds undefined pixels, so it is cleared before use. The 32-bit format with
// straight alpha is what applyMask() needs to write QRgb values directly.
QImage blankCard(int scale)
{
    const int side = CardShape::pixelSize(scale);
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

struct CardColours
{
    QColor edgeTop;
    QColor edgeBottom;
    QColor top;
    QColor bottom;
};

QLinearGradient verticalGradient(const QRectF &rect, const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// Paints a bordered card filling the whole picture, its edge darker below like a lifted card;
// the caller decides what the corners become.
void paintCardBody(QImage &image, int scale, const CardColours &colours)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const QRectF whole(0, 0, CardShape::logicalSize, CardShape::logicalSize);
    // The edge gradient covers the whole square and the lighter body is laid over it one logical
    // pixel further in, so what stays visible of the first fill is the border.
    painter.fillRect(whole, verticalGradient(whole, colours.edgeTop, colours.edgeBottom));
    const QRectF inner = whole.adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(verticalGradient(inner, colours.top, colours.bottom));
    painter.drawRoundedRect(inner, innerRadius, innerRadius);
}

// Leaves only fully opaque and fully transparent pixels, as the game's opacity mask expects.
void applyMask(QImage &image, int scale, bool (*isHole)(int, int, int), const QColor &holeColour)
{
    for (int y = 0; y < image.height(); ++y) {
        // Casting the row to QRgb holds for 32-bit formats only. Setting the alpha bits keeps the
        // colour, so 0x80c8c0ad becomes 0xffc8c0ad.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = isHole(x, y, scale) ? holeColour.rgba() : (line[x] | 0xff000000u);
    }
}
} // namespace

QColor CardArt::boardColour()
{
    return QColor(0, 128, 0);
}

QImage CardArt::face(const QString &emoji, int scale)
{
    QImage image = blankCard(scale);
    paintCardBody(image, scale, { faceEdgeTop, faceEdgeBottom, faceTop, faceBottom });
    // The glyph is requested in real pixels, 60 at 1x and 120 at 2x, and drawn with an unscaled
    // painter so that it is not resampled. The halves are whole numbers: a 60-pixel glyph on 79
    // pixels gets 9 on the left and 10 on the right.
    const QImage glyph = EmojiGlyph::fitted(emoji, emojiBox * scale);
    QPainter painter(&image);
    painter.drawImage(
        (image.width() - glyph.width()) / 2, (image.height() - glyph.height()) / 2, glyph);
    // The painter has to finish with the image before applyMask() writes to its pixels directly.
    painter.end();
    applyMask(image, scale, CardShape::isCornerCut, Qt::transparent);
    return image;
}

QImage CardArt::back(int scale)
{
    QImage image = blankCard(scale);
    // Replaces the transparent start with solid blue, since this card has no bordered body; the
    // outline and dots are cut out at the end.
    image.fill(backBody);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const qreal side = CardShape::logicalSize;
    const QPointF centre(side / 2, side / 2);

    // A diamond medallion under the dots gives the back a middle without breaking the grid.
    QPainterPath diamond;
    // The corners lie 22 units from the centre at 39.5, so the diamond reaches from 17.5 to 61.5
    // in both directions.
    diamond.moveTo(centre.x(), centre.y() - backEmblemRadius);
    diamond.lineTo(centre.x() + backEmblemRadius, centre.y());
    diamond.lineTo(centre.x(), centre.y() + backEmblemRadius);
    diamond.lineTo(centre.x() - backEmblemRadius, centre.y());
    diamond.closeSubpath();
    painter.setPen(QPen(backFrame, 1.0));
    painter.setBrush(backEmblem);
    painter.drawPath(diamond);

    painter.setBrush(Qt::NoBrush);
    // The half-unit inset centres the one-unit line on whole pixels: at 1x it fills columns 5 and
    // 73. The dots sit in columns 3, 7 and so on up to 75, so they miss the frame and leave it
    // unbroken. The pen is still the one set for the diamond.
    painter.drawRect(QRectF(
        backFrameInset, backFrameInset, side - 2 * backFrameInset, side - 2 * backFrameInset));
    painter.end();
    applyMask(image, scale, CardShape::isBackHole, Qt::transparent);
    return image;
}

QImage CardArt::foundMarker(int scale)
{
    QImage image = blankCard(scale);
    paintCardBody(image, scale, { markerEdgeTop, markerEdgeBottom, markerTop, markerBottom });
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const qreal side = CardShape::logicalSize;
    const QPointF centre(side / 2, side / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(markerDisc);
    painter.drawEllipse(centre, markerDiscRadius, markerDiscRadius);

    QPainterPath tick;
    // The offsets are logical units from the centre. The farthest end, (15, -10), is about 18
    // away; with half the line width of 8 it reaches 22 and stays inside the disc of radius 27.
    tick.moveTo(centre + QPointF(-14, 1));
    tick.lineTo(centre + QPointF(-4, 11));
    tick.lineTo(centre + QPointF(15, -10));
    painter.setPen(QPen(markerTick, markerTickWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.end();
    // Board green is opaque, so filling the corners with it leaves no transparent pixel in the
    // marker.
    applyMask(image, scale, CardShape::isCornerCut, boardColour());
    return image;
}
