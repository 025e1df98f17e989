/*
 * Reads finished artwork back from the assets folder and lays it out on one tall image for judging
 * by eye. Two card boards are stacked first, at scale 1 and then scale 2, followed by two panels
 * that repeat the other pictures on light and dark. One height helper serves the sheet's size, the
 * board fill and the vertical offsets, so the parts meet without overlapping.
 */
#include "PreviewSheet.h"

#include "ArtworkSet.h"
#include "CardArt.h"
#include "CardShape.h"

#include <QDir>
#include <QPainter>

namespace {
constexpr int columns = 8;
constexpr int margin = 17;
constexpr int gap = 10;
constexpr int cardsShown = 22;
const QColor lightPanel(0xef, 0xef, 0xef);
const QColor darkPanel(0x30, 0x30, 0x30);

// Qt reads "@2x" files as high-DPI images; the sheet wants their real pixels.
QImage loaded(const QString &folder, const QString &path)
{
    QImage image(QDir(folder).filePath(path));
    image.setDevicePixelRatio(1);
    return image;
}

// The back is drawn into a fresh white bitmap as the game does; faces go straight on the board.
QImage cardAsShown(const QString &folder, int index, int scale)
{
    const int faceCount = ArtworkSet::faces().size();
    if (index < faceCount)
        return loaded(folder, ArtworkSet::facePath(index, scale));
    // Indexes past the faces show the back first, then the found marker for any that remain.
    const QString name
        = index == faceCount ? QStringLiteral("card_back") : QStringLiteral("found_marker");
    QImage picture = loaded(folder, ArtworkSet::scaledPath(name, scale));
    QImage onWhite(picture.size(), QImage::Format_ARGB32);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, picture);
    return onWhite;
}

int boardHeight(int scale)
{
    const int pitch = (CardShape::logicalSize + gap) * scale;
    // Rounds up so that a part-filled last row still gets its height: 22 cards in 8 columns give
    // (22 + 7) / 8 = 3 rows.
    const int rows = (cardsShown + columns - 1) / columns;
    return 2 * margin * scale + rows * pitch;
}

void paintBoard(QPainter &painter, const QString &folder, int scale, int top)
{
    const int pitch = (CardShape::logicalSize + gap) * scale;
    const int width = 2 * margin * scale + columns * pitch;
    painter.fillRect(0, top, width, boardHeight(scale), CardArt::boardColour());
    for (int i = 0; i < cardsShown; ++i) {
        // Card 9 lands in column 1 of row 1, since 9 % 8 and 9 / 8 are both 1.
        const int x = margin * scale + (i % columns) * pitch;
        const int y = top + margin * scale + (i / columns) * pitch;
        painter.drawImage(x, y, cardAsShown(folder, i, scale));
    }
}
} // namespace

QImage PreviewSheet::render(const QString &assetsFolder)
{
    constexpr int largest = 2;
    // Must match the width paintBoard fills at scale 2; the scale 1 board is half as wide and
    // leaves white to its right.
    const int width = 2 * margin * largest + columns * (CardShape::logicalSize + gap) * largest;
    const int extrasHeight = 2 * 256 + 3 * margin;
    QImage sheet(
        width, boardHeight(1) + boardHeight(largest) + extrasHeight, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    paintBoard(painter, assetsFolder, 1, 0);
    paintBoard(painter, assetsFolder, largest, boardHeight(1));

    // Every other picture twice, over a light and a dark panel, to judge the alpha edges.
    const int extrasTop = boardHeight(1) + boardHeight(largest);
    QList<QImage> extras;
    for (int scale = 1; scale <= largest; ++scale) {
        extras.append(loaded(assetsFolder, ArtworkSet::scaledPath(QStringLiteral("star"), scale)));
        extras.append(loaded(assetsFolder, ArtworkSet::scaledPath(QStringLiteral("about"), scale)));
    }
    for (int size : ArtworkSet::iconSizes())
        extras.append(loaded(assetsFolder, ArtworkSet::iconPath(size)));
    const QList<QColor> panels { lightPanel, darkPanel };
    for (int row = 0; row < panels.size(); ++row) {
        // Each panel is 273 pixels high, so a 256-pixel picture gets 8 above and 9 below.
        const int top = extrasTop + row * (256 + margin);
        painter.fillRect(0, top, width, 256 + margin, panels[row]);
        int x = margin;
        for (const QImage &extra : extras) {
            painter.drawImage(x, top + margin / 2, extra);
            x += extra.width() + margin;
        }
    }
    return sheet;
}
