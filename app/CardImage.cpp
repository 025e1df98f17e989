#include "CardImage.h"

#include <QMouseEvent>
#include <QPainter>

CardImage::CardImage(int tag, QWidget *parent)
    : QWidget(parent)
    , m_tag(tag)
{
    setFixedSize(Size, Size);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPixmap &CardImage::bitmap()
{
    if (m_bitmap.isNull()) {
        const qreal ratio = devicePixelRatioF();
        m_bitmap = QPixmap(QSize(Size, Size) * ratio);
        m_bitmap.setDevicePixelRatio(ratio);
        m_bitmap.fill(Qt::white);
    }
    return m_bitmap;
}

void CardImage::clearPicture()
{
    m_bitmap = QPixmap();
}

void CardImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_bitmap.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawPixmap(0, 0, m_bitmap);
}

void CardImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    event->accept();
}

void CardImage::mouseReleaseEvent(QMouseEvent *event)
{
    // The press grabbed the pointer, so a release lands here even off the card; only one over
    // the card completes a click.
    const bool click = event->button() == Qt::LeftButton && m_leftPressed
        && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_leftPressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked(m_tag);
}

void CardImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is no click of its own: the card turns once.
    m_leftPressed = false;
    event->accept();
}
