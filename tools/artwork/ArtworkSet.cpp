#include "ArtworkSet.h"

#include "CardArt.h"
#include "EmblemArt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

namespace {
constexpr std::array<int, 2> scales { 1, 2 };

bool writeText(const QString &path, const QString &text, QString &error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
} // namespace

const QList<ArtworkSet::Face> &ArtworkSet::faces()
{
    // Chosen to differ in colour and outline at a glance; the order has no meaning in the game.
    static const QList<Face> list {
        { QStringLiteral("\U0001F34E"), QStringLiteral("red apple") },
        { QStringLiteral("\U0001F347"), QStringLiteral("grapes") },
        { QStringLiteral("\U0001F955"), QStringLiteral("carrot") },
        { QStringLiteral("\U0001F349"), QStringLiteral("watermelon") },
        { QStringLiteral("\U0001F438"), QStringLiteral("frog") },
        { QStringLiteral("\U0001F433"), QStringLiteral("spouting whale") },
        { QStringLiteral("\U0001F308"), QStringLiteral("rainbow") },
        { QStringLiteral("\U0001F344"), QStringLiteral("mushroom") },
        { QStringLiteral("\U0001F451"), QStringLiteral("crown") },
        { QStringLiteral("\u26BD"), QStringLiteral("soccer ball") },
        { QStringLiteral("\U0001F680"), QStringLiteral("rocket") },
        { QStringLiteral("\U0001F48E"), QStringLiteral("gem stone") },
        { QStringLiteral("\U0001F43B"), QStringLiteral("bear") },
        { QStringLiteral("\U0001F335"), QStringLiteral("cactus") },
        { QStringLiteral("\U0001F33B"), QStringLiteral("sunflower") },
        { QStringLiteral("\U0001F419"), QStringLiteral("octopus") },
        { QStringLiteral("\u2602\uFE0F"), QStringLiteral("umbrella") },
        { QStringLiteral("\U0001F41D"), QStringLiteral("honeybee") },
        { QStringLiteral("\U0001F369"), QStringLiteral("doughnut") },
        { QStringLiteral("\U0001F98B"), QStringLiteral("butterfly") },
    };
    return list;
}

QString ArtworkSet::scaledPath(const QString &baseName, int scale)
{
    return scale == 1 ? baseName + QStringLiteral(".png")
                      : QStringLiteral("%1@%2x.png").arg(baseName).arg(scale);
}

QString ArtworkSet::facePath(int index, int scale)
{
    return scaledPath(QStringLiteral("faces/face%1").arg(index, 2, 10, QLatin1Char('0')), scale);
}

QList<int> ArtworkSet::iconSizes()
{
    return { 16, 22, 24, 32, 48, 64, 128, 256 };
}

QString ArtworkSet::iconPath(int size)
{
    return QStringLiteral("icons/brivando-%1.png").arg(size);
}

QList<ArtworkSet::Picture> ArtworkSet::render()
{
    QList<Picture> pictures;
    for (int scale : scales) {
        for (int i = 0; i < faces().size(); ++i)
            pictures.append({ facePath(i, scale), CardArt::face(faces()[i].emoji, scale) });
    }
    for (int scale : scales) {
        pictures.append({ scaledPath(QStringLiteral("card_back"), scale), CardArt::back(scale) });
        pictures.append(
            { scaledPath(QStringLiteral("found_marker"), scale), CardArt::foundMarker(scale) });
        pictures.append({ scaledPath(QStringLiteral("star"), scale), EmblemArt::star(scale) });
        pictures.append({ scaledPath(QStringLiteral("about"), scale), EmblemArt::about(scale) });
    }
    for (int size : iconSizes())
        pictures.append({ iconPath(size), EmblemArt::icon(size) });
    return pictures;
}

QString ArtworkSet::resourceFile(const QList<Picture> &pictures)
{
    QString text = QStringLiteral("<!DOCTYPE RCC>\n<!-- Written by tools/artwork. -->\n"
                                  "<RCC version=\"1.0\">\n    <qresource prefix=\"/\">\n");
    for (const Picture &picture : pictures) {
        text += QStringLiteral("        <file alias=\"%1\">%1</file>\n").arg(picture.path);
    }
    return text + QStringLiteral("    </qresource>\n</RCC>\n");
}

bool ArtworkSet::write(const QString &assetsFolder, const QList<Picture> &pictures, QString &error)
{
    const QDir root(assetsFolder);
    for (const Picture &picture : pictures) {
        const QString path = root.filePath(picture.path);
        if (!QDir().mkpath(QFileInfo(path).path())) {
            error = QStringLiteral("cannot create the folder of %1").arg(path);
            return false;
        }
        // Straight (not premultiplied) ARGB keeps the written colours exact.
        if (!picture.image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
            error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
    }
    return writeText(root.filePath(QLatin1String(iconSvgPath)), EmblemArt::iconSvg(), error)
        && writeText(root.filePath(QLatin1String(resourceFilePath)), resourceFile(pictures), error);
}

namespace {

QString committedText(const QDir &root, const char *path)
{
    QFile file(root.filePath(QLatin1String(path)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

QStringList ArtworkSet::differences(const QString &assetsFolder, const QList<Picture> &pictures)
{
    const QDir root(assetsFolder);
    QStringList found;
    for (const Picture &picture : pictures) {
        const QImage committed(root.filePath(picture.path));
        const QImage::Format format = picture.image.format();
        if (committed.isNull())
            found << QStringLiteral("%1: missing").arg(picture.path);
        else if (committed.convertToFormat(format) != picture.image)
            found << QStringLiteral("%1: differs from a fresh rendering").arg(picture.path);
    }
    if (committedText(root, iconSvgPath) != EmblemArt::iconSvg())
        found
            << QStringLiteral("%1: differs from a fresh rendering").arg(QLatin1String(iconSvgPath));
    if (committedText(root, resourceFilePath) != resourceFile(pictures))
        found << QStringLiteral("%1: differs from a fresh rendering")
                     .arg(QLatin1String(resourceFilePath));
    return found;
}
