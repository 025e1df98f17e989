#pragma once

#include <QFont>
#include <QList>
#include <QString>

// The font of the status line. Its panels keep the sizes of the classic layout whatever the
// desktop, so the desktop's font is used at its own size only when the longest texts fit them;
// otherwise at the largest pixel size at which they do.
class StatusLineFont
{
public:
    // A text and the room it has in its panel, in pixels.
    struct Fit
    {
        QString text;
        int width;
    };

    // desktop at the largest pixel size, not above its own, at which each text fits its width
    // and a line fits height; at the smallest readable size when none does.
    static QFont fitting(const QFont &desktop, const QList<Fit> &texts, int height);

private:
    static bool fits(const QFont &font, const QList<Fit> &texts, int height);
};
