/*
 * Reads pictures, the icon's SVG and the resource list back from a folder and collects one line of
 * text for each rule found broken. problems() runs the checks in turn; they load through load()
 * and report through fail() into m_problems, so one bad file does not stop the rest. Paths, sizes
 * and hole rules come from ArtworkSet, CardShape and EmblemArt, so a change there moves the
 * expectation too. Within a check the size is tested first, because the pixel reads after it rely
 * on it.
 */
#include "ArtworkCheck.h"

#include "ArtworkSet.h"
#include "CardShape.h"
#include "EmblemArt.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <array>
#include <cstdlib>

namespace {
constexpr std::array<int, 2> scales { 1, 2 };
constexpr int opaque = 255;
// Two faces count as distinct when this share of their pixels differ clearly.
constexpr int clearColourStep = 60;
constexpr double distinctShare = 0.10;
// A face whose emoji failed to draw is nearly all card: demand this much picture.
constexpr double minimumPictureShare = 0.08;
// The marker fails when fewer than half of its pixels differ clearly from the back.
constexpr double markerUnlikeBackShare = 0.5;
constexpr int deepLuminance = 110;
constexpr int goldRedMinimum = 200;
constexpr int goldBlueMaximum = 120;

// The distance is the largest difference in one colour channel, not a sum: (255, 255, 255) and
// (200, 250, 255) are 55 apart. Alpha is ignored, so pixels that differ just in transparency count
// as equal.
int colourStep(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
        std::abs(qBlue(a) - qBlue(b)) });
}

// The area must lie inside both pictures and must not be empty, since its size is the divisor.
// QRect's bottom() and right() are the last row and column inside it, hence the "<=" in both
// loops.
double differingShare(const QImage &a, const QImage &b, const QRect &area)
{
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            differing += colourStep(a.pixel(x, y), b.pixel(x, y)) > clearColourStep;
    }
    return double(differing) / (area.width() * area.height());
}

// Returns the first pixel whose transparency disagrees with the rule, or an invalid point.
QPoint maskMismatch(const QImage &image, int scale, bool (*isHole)(int, int, int))
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            const bool wanted = isHole(x, y, scale);
            // Alpha has to be exactly 0 or 255. A half-transparent pixel, say 128 left by
            // antialiasing, is a mismatch whether or not a hole is wanted there.
            if ((wanted && alpha != 0) || (!wanted && alpha != opaque))
                return QPoint(x, y);
        }
    }
    // Callers recognise success by a negative x, because a real pixel has x of 0 or more.
    return QPoint(-1, -1);
}

QString pointText(QPoint point)
{
    return QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
}
} // namespace

ArtworkCheck::ArtworkCheck(const QString &assetsFolder)
    : m_folder(assetsFolder)
{ }

QStringList ArtworkCheck::problems()
{
    // Starting from an empty list lets problems() be called again after the files have changed
    // without repeating old findings.
    m_problems.clear();
    checkFaces();
    checkBack();
    checkMarker();
    checkStar();
    checkAbout();
    checkIcons();
    checkResourceFile();
    return m_problems;
}

void ArtworkCheck::fail(const QString &path, const QString &what)
{
    m_problems.append(path + QStringLiteral(": ") + what);
}

QImage ArtworkCheck::load(const QString &path)
{
    QImage image(QDir(m_folder).filePath(path));
    // An unreadable file is reported here and then travels on as a null image of size 0 x 0. The
    // callers' size tests reject it, so a missing picture yields two messages.
    if (image.isNull())
        fail(path, QStringLiteral("missing or unreadable"));
    // Qt takes "@2x" in a file name as a device pixel ratio of 2; the checks count plain pixels,
    // so the ratio is set back to 1.
    image.setDevicePixelRatio(1);
    return image.convertToFormat(QImage::Format_ARGB32);
}

void ArtworkCheck::checkFaces()
{
    for (int scale : scales) {
        QList<QImage> faces;
        for (int i = 0; i < ArtworkSet::faces().size(); ++i) {
            const QString path = ArtworkSet::facePath(i, scale);
            const QImage image = load(path);
            const int side = CardShape::pixelSize(scale);
            if (image.size() != QSize(side, side)) {
                fail(path, QStringLiteral("not %1 x %1").arg(side));
                continue;
            }
            const QPoint wrong = maskMismatch(image, scale, CardShape::isCornerCut);
            if (wrong.x() >= 0)
                fail(path, QStringLiteral("wrong transparency at ") + pointText(wrong));
            // A face with wrong transparency still joins the comparison; one of the wrong size has
            // already been skipped.
            faces.append(image);
        }
        // With a face left out, positions in the list would no longer match face numbers and the
        // messages would name the wrong file, so the comparison waits for a complete set.
        if (faces.size() == ArtworkSet::faces().size())
            checkFacesDiffer(faces);
    }
}

void ArtworkCheck::checkFacesDiffer(const QList<QImage> &faces)
{
    // Inside the card's border whatever differs clearly from the plain card is picture.
    const int scale = faces.first().width() / CardShape::logicalSize;
    // The inset of two logical pixels grows with the scale: at 2x the 158-pixel picture loses 4 on
    // each side, leaving 150 x 150 from (4, 4).
    const QRect inside
        = faces.first().rect().adjusted(2 * scale, 2 * scale, -2 * scale, -2 * scale);
    for (int i = 0; i < faces.size(); ++i) {
        const QImage &face = faces[i];
        QImage plain(face.size(), QImage::Format_ARGB32);
        // The first inside pixel stands for the bare card. The card's own shading stays below the
        // threshold: from white to (241, 236, 224) the largest step is 31, under 60, so it is not
        // mistaken for picture.
        plain.fill(face.pixel(inside.topLeft()));
        if (differingShare(face, plain, inside) < minimumPictureShare)
            fail(ArtworkSet::facePath(i, scale),
                QStringLiteral("shows almost no picture (is the emoji font installed?)"));
        // Starting at i + 1 compares each pair once and never a face with itself; the message goes
        // to the lower-numbered file. At 1x there are 6241 pixels, so 624 differing ones are too
        // few and 625 are enough.
        for (int j = i + 1; j < faces.size(); ++j) {
            if (differingShare(face, faces[j], face.rect()) < distinctShare)
                fail(
                    ArtworkSet::facePath(i, scale), QStringLiteral("too much like face %1").arg(j));
        }
    }
}

void ArtworkCheck::checkBack()
{
    for (int scale : scales) {
        const QString path = ArtworkSet::scaledPath(QStringLiteral("card_back"), scale);
        const QImage image = load(path);
        const int side = CardShape::pixelSize(scale);
        // Skipping to the next scale keeps the reads below within the picture.
        if (image.size() != QSize(side, side)) {
            fail(path, QStringLiteral("not %1 x %1").arg(side));
            continue;
        }
        const QPoint wrong = maskMismatch(image, scale, CardShape::isBackHole);
        if (wrong.x() >= 0)
            fail(path, QStringLiteral("wrong transparency at ") + pointText(wrong));
        const QRgb middle = image.pixel(side / 2, side / 2);
        if (qGray(middle) > deepLuminance)
            fail(path, QStringLiteral("not a deep colour"));
    }
}

void ArtworkCheck::checkMarker()
{
    for (int scale : scales) {
        const QString path = ArtworkSet::scaledPath(QStringLiteral("found_marker"), scale);
        const QImage image = load(path);
        const int side = CardShape::pixelSize(scale);
        if (image.size() != QSize(side, side)) {
            fail(path, QStringLiteral("not %1 x %1").arg(side));
            continue;
        }
        // A rule that wants no holes turns the mask test into a test that every pixel has alpha
        // 255.
        const QPoint wrong = maskMismatch(image, scale, [](int, int, int) { return false; });
        if (wrong.x() >= 0)
            fail(path, QStringLiteral("not opaque at ") + pointText(wrong));

        // Seen on the board the back shows white through its holes.
        QImage back = load(ArtworkSet::scaledPath(QStringLiteral("card_back"), scale));
        // A back that failed to load is null here; both loops then run zero times and the size
        // test below skips the comparison.
        QImage backOnWhite(back.size(), QImage::Format_ARGB32);
        backOnWhite.fill(Qt::white);
        for (int y = 0; y < back.height(); ++y) {
            for (int x = 0; x < back.width(); ++x) {
                if (qAlpha(back.pixel(x, y)) == opaque)
                    backOnWhite.setPixel(x, y, back.pixel(x, y));
            }
        }
        // The sizes are compared first, because differingShare() reads both pictures over the
        // marker's rectangle.
        if (back.size() == image.size()
            && differingShare(image, backOnWhite, image.rect()) < markerUnlikeBackShare)
            fail(path, QStringLiteral("too much like the card back"));
    }
}

void ArtworkCheck::checkStar()
{
    for (int scale : scales) {
        const QString path = ArtworkSet::scaledPath(QStringLiteral("star"), scale);
        const QImage image = load(path);
        const int side = EmblemArt::starSize * scale;
        if (image.size() != QSize(side, side)) {
            fail(path, QStringLiteral("not %1 x %1").arg(side));
            continue;
        }
        const QRgb middle = image.pixel(side / 2, side / 2);
        // The last row at half the width lies between the star's two lower tips, where the
        // background must show through.
        if (qAlpha(image.pixel(0, 0)) != 0 || qAlpha(image.pixel(side / 2, side - 1)) != 0)
            fail(path, QStringLiteral("corners or the gap below the star are not transparent"));
        // Gold is judged by strong red and weak blue; green is not looked at. The star's middle
        // colour (251, 192, 28) passes, while white fails with a blue of 255.
        if (qAlpha(middle) != opaque || qRed(middle) < goldRedMinimum
            || qBlue(middle) > goldBlueMaximum)
            fail(path, QStringLiteral("middle is not opaque gold"));
    }
}

void ArtworkCheck::checkAbout()
{
    for (int scale : scales) {
        const QString path = ArtworkSet::scaledPath(QStringLiteral("about"), scale);
        const QImage image = load(path);
        const int side = EmblemArt::aboutSize * scale;
        if (image.size() != QSize(side, side))
            fail(path, QStringLiteral("not %1 x %1").arg(side));
        else if (qAlpha(image.pixel(0, 0)) != 0 || qAlpha(image.pixel(side / 2, side / 2)) == 0)
            fail(path, QStringLiteral("needs a transparent corner around an opaque picture"));
    }
}

void ArtworkCheck::checkIcons()
{
    for (int size : ArtworkSet::iconSizes()) {
        const QString path = ArtworkSet::iconPath(size);
        const QImage image = load(path);
        // The lower left corner is tested because the icon's cards run from upper left to lower
        // right and leave it free.
        if (image.size() != QSize(size, size))
            fail(path, QStringLiteral("not %1 x %1").arg(size));
        else if (qAlpha(image.pixel(0, size - 1)) != 0
            || qAlpha(image.pixel(size / 2, size / 2)) == 0)
            fail(path, QStringLiteral("needs a transparent corner around an opaque picture"));
    }
    const QString svgPath = QLatin1String(ArtworkSet::iconSvgPath);
    QFile svg(QDir(m_folder).filePath(svgPath));
    if (!svg.open(QIODevice::ReadOnly)) {
        fail(svgPath, QStringLiteral("missing"));
        return;
    }
    // The tokens are thrown away: reading to the end is what brings a syntax error to light.
    // atEnd() also turns true on an error, so the loop ends on broken XML.
    QXmlStreamReader reader(&svg);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        fail(svgPath, reader.errorString());
}

void ArtworkCheck::checkResourceFile()
{
    const QString qrcPath = QLatin1String(ArtworkSet::resourceFilePath);
    QFile qrc(QDir(m_folder).filePath(qrcPath));
    if (!qrc.open(QIODevice::ReadOnly)) {
        fail(qrcPath, QStringLiteral("missing"));
        return;
    }
    QXmlStreamReader reader(&qrc);
    int listed = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"file") {
            // The alias has to be taken before readElementText(), which moves the reader on to the
            // closing tag and away from these attributes.
            const QString alias = reader.attributes().value(QStringLiteral("alias")).toString();
            const QString file = reader.readElementText();
            // Alias and file must be the same text, so a picture has one path both in the
            // resources and below the assets folder.
            if (alias != file || !QFile::exists(QDir(m_folder).filePath(file)))
                fail(qrcPath, QStringLiteral("bad entry ") + file);
            ++listed;
        }
    }
    // Two scales of the faces plus four others (back, marker, star, about), then the icons once
    // per size. Ten faces and eight icon sizes would give 2 * 14 + 8 = 36. The SVG is not listed,
    // and a new kind of picture changes the 4.
    const int expected = 2 * (ArtworkSet::faces().size() + 4) + ArtworkSet::iconSizes().size();
    if (reader.hasError() || listed != expected)
        fail(qrcPath, QStringLiteral("lists %1 files, not %2").arg(listed).arg(expected));
}
