#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Reads the written artwork back from assets/ and lists every way it breaks the rules the game
// relies on: sizes, transparency, the back's pattern, the marker's opacity, distinct faces.
class ArtworkCheck
{
public:
    explicit ArtworkCheck(const QString &assetsFolder);

    QStringList problems();

private:
    QImage load(const QString &path);
    void checkFaces();
    void checkFacesDiffer(const QList<QImage> &faces);
    void checkBack();
    void checkMarker();
    void checkStar();
    void checkAbout();
    void checkIcons();
    void checkResourceFile();
    void fail(const QString &path, const QString &what);

    QString m_folder;
    QStringList m_problems;
};
