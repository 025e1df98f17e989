/*
 * Draws the star, the About picture and the application icon, and writes the icon a second time as
 * SVG text. The shapes are described by shared constants and small path helpers in logical units,
 * and the painter's transforms bring them to the wanted pixel size. The About picture reuses
 * finished cards from CardArt, while the icon has its own simpler cards. The painted icon and the
 * SVG take their numbers from the same constants, but their drawing steps are separate, so a new
 * or reordered shape has to be added to both.
 */
#include "EmblemArt.h"

#include "CardArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {
// The star: a regular five-pointed star, point up, a little above centre so it looks balanced.
const QColor starLight(0xff, 0xe9, 0x7a);
const QColor starMiddle(0xfb, 0xc0, 0x1c);
const QColor starDeep(0xe3, 0x8b, 0x00);
const QColor starOutline(0xa8, 0x68, 0x00);
constexpr qreal starOuterRadius = 22.0;
constexpr qreal starInnerRadius = 9.4;
// With the outer radius of 22 the top tip is at 3.5 and the two lower tips at about 43.3, before
// the outline is added.
constexpr qreal starCentreY = 25.5;
constexpr qreal starOutlineWidth = 1.5;
constexpr int starPoints = 5;

// Corners alternate between the outer and inner radius in steps of 36 degrees. The first angle is
// -90 degrees, which points up because y grows downwards; the next, at -54 degrees, is an inner
// corner.
QPainterPath starPath(QPointF centre, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 2 * starPoints; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / starPoints;
        const QPointF point = centre + radius * QPointF(std::cos(angle), std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// The About picture: a fan of three cards, a back and a matched pair.
const QString aboutEmoji = QStringLiteral("\U0001F34E");
// The fan is laid out around a pivot below the cards, then fitted into the picture.
constexpr qreal fanCardSide = 60.0;
constexpr qreal fanCardBottom = 40.0; // from the pivot up to a card's lower edge
// Degrees, one for each card in the order of the array in about(). Later cards are painted over
// earlier ones.
constexpr std::array<qreal, 3> fanAngles { -28.0, 0.0, 28.0 };
constexpr qreal fanFittedSide = 106.0;
const QColor fanShadow(0, 0, 0, 60);
constexpr qreal fanShadowOffset = 1.2;

// The icon, on a 256-unit square: a blue card back behind a white card showing a red heart.
constexpr qreal iconUnits = 256.0;
constexpr qreal iconCardSide = 140.0;
constexpr qreal iconCardRadius = 20.0;
constexpr QPointF iconBackCentre(92.0, 98.0);
constexpr qreal iconBackAngle = -12.0;
constexpr QPointF iconFrontCentre(164.0, 154.0);
constexpr qreal iconFrontAngle = 10.0;
const QColor iconBackFill(0x1b, 0x2f, 0x6e);
const QColor iconBackLine(0xff, 0xff, 0xff);
constexpr qreal iconBackLineInset = 14.0;
constexpr qreal iconBackLineWidth = 7.0;
constexpr qreal iconDotPitch = 26.0;
constexpr qreal iconDotRadius = 5.0;
constexpr int iconDotsPerSide = 3;
const QColor iconFrontFill(0xff, 0xff, 0xff);
const QColor iconFrontEdge(0x44, 0x44, 0x44);
constexpr qreal iconFrontEdgeWidth = 6.0;
const QColor iconHeart(0xe0, 0x30, 0x2c);

// A heart as cubic segments around (0, 0): the start point, then control, control, end.
constexpr QPointF heartStart(0, 42);
// Each segment begins where the one before ended, and the last returns to heartStart, so the
// outline is closed. The last three mirror the first three in reverse, so a change on one side
// needs its counterpart on the other.
constexpr std::array<std::array<QPointF, 3>, 6> heartCurves { {
    { QPointF(-12, 32), QPointF(-50, 8), QPointF(-50, -16) },
    { QPointF(-50, -36), QPointF(-35, -47), QPointF(-22, -47) },
    { QPointF(-11, -47), QPointF(-3, -40), QPointF(0, -31) },
    { QPointF(3, -40), QPointF(11, -47), QPointF(22, -47) },
    { QPointF(35, -47), QPointF(50, -36), QPointF(50, -16) },
    { QPointF(50, 8), QPointF(12, 32), QPointF(0, 42) },
} };

QRectF centredSquare(qreal side)
{
    return QRectF(-side / 2, -side / 2, side, side);
}

QList<QPointF> iconDots()
{
    QList<QPointF> dots;
    // Centres the grid on the card: with a pitch of 26 and three dots per side the first is at
    // -26, followed by 0 and 26.
    const qreal first = -iconDotPitch * (iconDotsPerSide - 1) / 2;
    for (int row = 0; row < iconDotsPerSide; ++row) {
        for (int column = 0; column < iconDotsPerSide; ++column)
            dots.append(QPointF(first + column * iconDotPitch, first + row * iconDotPitch));
    }
    return dots;
}

QPainterPath heartPath()
{
    QPainterPath path(heartStart);
    for (const auto &curve : heartCurves)
        path.cubicTo(curve[0], curve[1], curve[2]);
    path.closeSubpath();
    return path;
}

void paintIconBack(QPainter &painter)
{
    // Saving and restoring keeps this card's shift and turn from carrying over to the front card
    // painted next.
    painter.save();
    // Moving first and turning second makes the card rotate about its own centre, since
    // centredSquare() lays shapes around (0, 0).
    painter.translate(iconBackCentre);
    painter.rotate(iconBackAngle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(iconBackFill);
    painter.drawRoundedRect(centredSquare(iconCardSide), iconCardRadius, iconCardRadius);
    painter.setPen(QPen(iconBackLine, iconBackLineWidth));
    painter.setBrush(Qt::NoBrush);
    // The inset is taken off both sides, 140 - 28 = 112, and the corner radius shrinks with it, 20
    // - 7 = 13. The line of width 7 is centred on this path, so it covers 10.5 to 17.5 units from
    // the card's edge.
    const qreal lineSide = iconCardSide - 2 * iconBackLineInset;
    const qreal lineRadius = iconCardRadius - iconBackLineInset / 2;
    painter.drawRoundedRect(centredSquare(lineSide), lineRadius, lineRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(iconBackLine);
    for (const QPointF &dot : iconDots())
        painter.drawEllipse(dot, iconDotRadius, iconDotRadius);
    painter.restore();
}

void paintIconFront(QPainter &painter)
{
    painter.save();
    painter.translate(iconFrontCentre);
    painter.rotate(iconFrontAngle);
    painter.setPen(QPen(iconFrontEdge, iconFrontEdgeWidth));
    painter.setBrush(iconFrontFill);
    // Half of the outline falls outside the rectangle, so the square is drawn 134 wide to make the
    // card 140 with its edge, as large as the back card.
    const qreal side = iconCardSide - iconFrontEdgeWidth;
    painter.drawRoundedRect(centredSquare(side), iconCardRadius, iconCardRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(iconHeart);
    painter.drawPath(heartPath());
    painter.restore();
}

QString svgColour(const QColor &colour)
{
    return colour.name(QColor::HexRgb);
}

// The space-separated form fits both path data and translate(). A plain %1 formats numbers with a
// decimal point whatever the user's locale, as SVG requires.
QString svgPoint(QPointF point)
{
    return QStringLiteral("%1 %2").arg(point.x()).arg(point.y());
}

QString svgHeartData()
{
    QString data = QStringLiteral("M") + svgPoint(heartStart);
    for (const auto &curve : heartCurves) {
        data += QStringLiteral(" C") + svgPoint(curve[0]) + QStringLiteral(" ") + svgPoint(curve[1])
            + QStringLiteral(" ") + svgPoint(curve[2]);
    }
    return data + QStringLiteral(" Z");
}

// The square is centred on the origin like centredSquare(): a side of 140 gives x and y of -70.
// Each of the first two arg() calls fills two places. Just rx is written, because SVG uses it for
// ry as well.
QString svgSquare(qreal side, qreal radius, const QString &paint)
{
    return QStringLiteral("<rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\" %4/>")
        .arg(-side / 2)
        .arg(side)
        .arg(radius)
        .arg(paint);
}

QImage transparentSquare(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Filling the holes with white keeps the cards and shadows behind from showing through the back in
// the fan.
QImage backOverWhite(int scale)
{
    QImage image = CardArt::back(scale);
    QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, image);
    return result;
}
} // namespace

QImage EmblemArt::star(int scale)
{
    QImage image = transparentSquare(starSize * scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const QPointF centre(starSize / 2.0, starCentreY);
    const QPainterPath path = starPath(centre, starOuterRadius, starInnerRadius);
    // The gradient runs over the full outer radius, from 3.5 to 47.5, with the middle colour at
    // the centre. The lower tips end near 43.3, so the deepest colour is approached but not quite
    // reached.
    QLinearGradient gradient(0, centre.y() - starOuterRadius, 0, centre.y() + starOuterRadius);
    gradient.setColorAt(0, starLight);
    gradient.setColorAt(0.5, starMiddle);
    gradient.setColorAt(1, starDeep);
    painter.setPen(QPen(starOutline, starOutlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(gradient);
    painter.drawPath(path);
    return image;
}

QImage EmblemArt::about(int scale)
{
    // Drawn from the 2x cards so the shrunken, turned cards stay sharp at both scales.
    constexpr int sourceScale = 2;
    // The back comes first and so lies undermost, followed by two cards with the same emoji as the
    // matched pair. The number of cards must equal the number of fanAngles, which the drawing loop
    // indexes together with them.
    const std::array<QImage, 3> cards { backOverWhite(sourceScale),
        CardArt::face(aboutEmoji, sourceScale), CardArt::face(aboutEmoji, sourceScale) };
    // The pivot is the origin, and y grows downwards, so an upright card reaches from y = -100 to
    // -40 above it.
    const QRectF cardRect(-fanCardSide / 2, -fanCardBottom - fanCardSide, fanCardSide, fanCardSide);
    // An empty rectangle adds nothing to a union, so this grows into the bounding box of the
    // turned cards. Here it is about 146.9 wide and 81.1 high, which makes the fit 106 / 146.9, or
    // about 0.72. The shadows are not included in it.
    QRectF fanBounds;
    for (qreal angle : fanAngles)
        fanBounds |= QTransform().rotate(angle).mapRect(cardRect);
    const qreal fit = fanFittedSide / std::max(fanBounds.width(), fanBounds.height());

    QImage image = transparentSquare(aboutSize * scale);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    // The transforms act on a point in reverse order of these calls: the fan's centre goes to the
    // origin, the fan is shrunk, then moved to the middle of the picture and enlarged by the
    // scale.
    painter.translate(aboutSize / 2.0, aboutSize / 2.0);
    painter.scale(fit, fit);
    painter.translate(-fanBounds.center());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        painter.save();
        painter.rotate(fanAngles[i]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fanShadow);
        // The shadow is painted just before its own card, so it falls on the cards already drawn.
        // Its offset turns with the card.
        painter.drawRect(cardRect.translated(fanShadowOffset, fanShadowOffset));
        painter.drawImage(cardRect, cards[i]);
        painter.restore();
    }
    return image;
}

QImage EmblemArt::icon(int size)
{
    QImage image = transparentSquare(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 256-unit design onto the wanted size: at 16 pixels one unit is 0.0625 of a pixel.
    painter.scale(size / iconUnits, size / iconUnits);
    paintIconBack(painter);
    paintIconFront(painter);
    return image;
}

// Repeats the steps of paintIconBack() and paintIconFront() as text, in the same order, because
// later SVG elements cover earlier ones. ArtworkSet::differences() compares this text exactly, so
// even a changed space makes the stored icon count as different until it is written again.
QString EmblemArt::iconSvg()
{
    QString svg;
    QTextStream out(&svg);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!-- Brivando: a card back behind a turned card showing a heart. -->\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << iconUnits << "\" height=\""
        << iconUnits << "\" viewBox=\"0 0 " << iconUnits << ' ' << iconUnits << "\">\n";

    const qreal lineSide = iconCardSide - 2 * iconBackLineInset;
    const qreal lineRadius = iconCardRadius - iconBackLineInset / 2;
    // The group moves and turns its contents as the painter does: the shift is written before the
    // rotation, and both count degrees clockwise.
    out << "  <g transform=\"translate(" << svgPoint(iconBackCentre) << ") rotate(" << iconBackAngle
        << ")\">\n"
        << "    "
        << svgSquare(iconCardSide, iconCardRadius,
               QStringLiteral("fill=\"%1\"").arg(svgColour(iconBackFill)))
        << "\n    "
        << svgSquare(lineSide, lineRadius,
               QStringLiteral("fill=\"none\" stroke=\"%1\" stroke-width=\"%2\"")
                   .arg(svgColour(iconBackLine))
                   .arg(iconBackLineWidth))
        << '\n';
    // The dots stay inside the group, so their positions relative to the card's centre are shifted
    // and turned along with it.
    for (const QPointF &dot : iconDots()) {
        out << "    <circle cx=\"" << dot.x() << "\" cy=\"" << dot.y() << "\" r=\"" << iconDotRadius
            << "\" fill=\"" << svgColour(iconBackLine) << "\"/>\n";
    }
    out << "  </g>\n";

    out << "  <g transform=\"translate(" << svgPoint(iconFrontCentre) << ") rotate("
        << iconFrontAngle << ")\">\n"
        << "    "
        << svgSquare(iconCardSide - iconFrontEdgeWidth, iconCardRadius,
               QStringLiteral("fill=\"%1\" stroke=\"%2\" stroke-width=\"%3\"")
                   .arg(svgColour(iconFrontFill), svgColour(iconFrontEdge))
                   .arg(iconFrontEdgeWidth))
        << "\n    <path d=\"" << svgHeartData() << "\" fill=\"" << svgColour(iconHeart) << "\"/>\n"
        << "  </g>\n"
        << "</svg>\n";
    return svg;
}
