#pragma once

#include <QFont>
#include <QList>
#include <QString>

// The font of a status text that its panel does not hold at the line's font (StatusLineLayout
// makes the panels hold the longest texts of real games): the largest pixel size, not above the
// line's, at which it fits its panel, so that no text is ever cut.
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
