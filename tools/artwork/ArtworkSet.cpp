/*
 * Names the game's pictures, draws them in memory and either stores them below a folder or
 * compares them with what is stored there. render() builds one list of paths and images, and
 * write() and differences() both take such a list. The resource file is generated from the same
 * list, so it names the pictures handed in. write() and differences() also cover the icon's SVG,
 * which comes straight from EmblemArt.
 */
#include "ArtworkSet.h"

#include "CardArt.h"
#include "EmblemArt.h"
#include "FacePictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

namespace {
constexpr std::array<int, 2> scales { 1, 2 };

// QSaveFile writes to a temporary file and replaces the target in commit(), so a failure on the
// way leaves an existing file as it was. The error text is set on failure alone.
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
    // The list is built once, on the first call, and handed out by reference afterwards. Its order
    // follows FacePictures and decides the face numbers in the file names, so reordering that
    // table renames pictures.
    static const QList<Face> list = [] {
        QList<Face> faces;
        for (const FacePicture &face : FacePictures)
            faces.append({ QStringView(face.emoji.data(), qsizetype(face.emoji.size())).toString(),
                QString::fromLatin1(face.name.data(), qsizetype(face.name.size())) });
        return faces;
    }();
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

// The order of this list is also the order of entries in the resource file. Changing it makes
// differences() report that file even when no pixel has changed.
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
        // One arg() call fills both %1 marks. The path goes in without XML escaping, so it must
        // not contain characters such as "&" or "<".
        text += QStringLiteral("        <file alias=\"%1\">%1</file>\n").arg(picture.path);
    }
    return text + QStringLiteral("    </qresource>\n</RCC>\n");
}

// Stops at the first failure and leaves the files already written in place. The resource file
// comes last, so it is not rewritten when a picture or the SVG could not be stored.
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

// An unreadable file yields an empty string, which cannot equal the generated texts, so it is
// reported as differing.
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
        // QImage treats pictures of different formats as unequal whatever their pixels, so the
        // stored one is first brought to the format of the fresh one.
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
