#include "CardImage.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {

// A card as screen readers see it: a button (a plain widget would be a "filler", which they
// skip), checked once turned and unavailable once found; pressing it turns it as a click does.
class CardAccessible : public QAccessibleWidget
{
public:
    explicit CardAccessible(CardImage *card)
        : QAccessibleWidget(card, QAccessible::Button)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const CardImage::Showing showing = card()->showing();
        state.checkable = true;
        state.checked = showing != CardImage::Showing::Back;
        state.disabled = state.disabled || showing == CardImage::Showing::FoundMarker;
        return state;
    }

    QStringList actionNames() const override { return { pressAction() }; }

    void doAction(const QString &name) override
    {
        if (name == pressAction())
            Q_EMIT card()->clicked(card()->tag());
    }

private:
    CardImage *card() const { return static_cast<CardImage *>(widget()); }
};

QAccessibleInterface *cardAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(CardImage::staticMetaObject.className()))
        return new CardAccessible(static_cast<CardImage *>(object));
    return nullptr;
}

} // namespace

CardImage::CardImage(int tag, QWidget *parent)
    : QWidget(parent)
    , m_tag(tag)
{
    // Asked only once accessibility is on, when a screen reader looks.
    static const bool accessible = (QAccessible::installFactory(cardAccessible), true);
    Q_UNUSED(accessible);
    setFixedSize(Size, Size);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CardImage::setShowing(Showing showing)
{
    if (showing == m_showing)
        return;
    const Showing before = std::exchange(m_showing, showing);
    if (!QAccessible::isActive())
        return;
    // One change to an event: the AT-SPI bridge announces only the first it finds in one.
    const auto announce = [this](void (*mark)(QAccessible::State &)) {
        QAccessible::State changed;
        mark(changed);
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    };
    if ((before == Showing::Back) != (showing == Showing::Back))
        announce([](QAccessible::State &changed) { changed.checked = true; });
    if ((before == Showing::FoundMarker) != (showing == Showing::FoundMarker))
        announce([](QAccessible::State &changed) { changed.disabled = true; });
}

void CardImage::setBitmap(const QPixmap &bitmap)
{
    m_bitmap = bitmap;
}

void CardImage::clearPicture()
{
    m_bitmap = QPixmap();
}

void CardImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_bitmap.isNull())
        painter.fillRect(rect(), Blank);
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
