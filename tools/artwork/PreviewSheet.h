#pragma once

#include <QImage>
#include <QString>

// A look at the written artwork as the game shows it: faces on the board green, the back over
// white, at 1x and 2x, with the star, the About picture and the icons beside them.
class PreviewSheet
{
public:
    static QImage render(const QString &assetsFolder);
};
