#include "FormScale.h"

#include "FormStyle.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QtMath>

#include <algorithm>

namespace {

// Dialog units measure a font's width by the average of the letters' widths.
qreal averageCharacterWidth(const QFont &font)
{
    static const QString letters
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QFontMetricsF(font).horizontalAdvance(letters) / qreal(letters.size());
}

// The height of a line of text, in whole pixels, as a label measures it for its size hint.
int lineHeight(const QFont &font)
{
    return qCeil(QFontMetricsF(font).height());
}

} // namespace

FormScale::FormScale()
    : m_font(FormStyle::formFont())
{ }

FormScale::FormScale(const QFont &desktop)
    : FormScale()
{
    if (QFontInfo(desktop).pixelSize() <= LargestClassicDesktopPixels)
        return;
    m_horizontal = averageCharacterWidth(desktop) / averageCharacterWidth(m_font);
    // A line of the classic layout is a line of its font, 13 pixels high.
    m_vertical = qreal(lineHeight(desktop)) / lineHeight(m_font);
    m_font = desktop;
}

FormScale FormScale::forDesktop()
{
    return FormScale(QApplication::font());
}

QRect FormScale::rect(const QRect &classic) const
{
    return { width(classic.x()), height(classic.y()), width(classic.width()),
        height(classic.height()) };
}

QSize FormScale::size(const QSize &classic) const
{
    return { width(classic.width()), height(classic.height()) };
}

int FormScale::width(int classic) const
{
    return qRound(classic * m_horizontal);
}

int FormScale::height(int classic) const
{
    return qRound(classic * m_vertical);
}

QPixmap FormScale::picture(const QString &path, const QSize &classic, qreal devicePixelRatio) const
{
    // Through QIcon, so a HiDPI screen gets the sharper picture.
    QIcon icon(path);
    if (isClassic())
        return icon.pixmap(classic, devicePixelRatio);
    // An icon takes the sharper picture only on a HiDPI screen, and draws no larger than its
    // pictures: the larger one is added, and grown further where even it is too small.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString sharper = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
    if (QFile::exists(sharper))
        icon.addFile(sharper);
    const qreal grown = std::min(m_horizontal, m_vertical);
    const QSize target = (QSizeF(classic) * grown * devicePixelRatio).toSize();
    QPixmap pixmap
        = icon.pixmap(target).scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
