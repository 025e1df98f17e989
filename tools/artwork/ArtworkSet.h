#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Every picture of the game with its path inside assets/, drawn in memory and written out
// together with the icon's SVG and the resource file that lists the pictures.
class ArtworkSet
{
public:
    struct Face
    {
        QString emoji;
        QString name;
    };

    struct Picture
    {
        QString path;
        QImage image;
    };

    static const QList<Face> &faces();
    static QString facePath(int index, int scale);
    static QString scaledPath(const QString &baseName, int scale);
    static QList<int> iconSizes();
    static QString iconPath(int size);
    static constexpr const char *iconSvgPath = "icons/brivando.svg";
    static constexpr const char *resourceFilePath = "assets.qrc";

    static QList<Picture> render();
    static QString resourceFile(const QList<Picture> &pictures);

    // Writes the pictures, the SVG and the resource file below assetsFolder; false with a message
    // in error when a file cannot be written.
    static bool write(const QString &assetsFolder, const QList<Picture> &pictures, QString &error);

    // What differs between the pictures, the SVG and the resource file below assetsFolder and
    // the ones given: a picture by its pixels, the texts byte for byte. Empty when all match.
    static QStringList differences(const QString &assetsFolder, const QList<Picture> &pictures);
};
