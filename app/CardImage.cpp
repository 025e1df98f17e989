#include "CardImage.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {

constexpr auto SettleDescription
    = "Settles the attempt: a pair is found, two different cards turn face down again";

// A card as screen readers see it: a button (a plain widget would be a "filler", which they
// skip), checked once turned and unavailable once found; pressing it turns it as a click does,
// and settling it settles the attempt as a right-button release does.
class CardAccessible : public QAccessibleWidget
{
public:
    explicit CardAccessible(CardImage *card)
        : QAccessibleWidget(card, QAccessible::Button)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const CardImage::Standing standing = card()->standing();
        state.checkable = true;
        state.checked = standing != CardImage::Standing::FaceDown;
        state.disabled = state.disabled || standing == CardImage::Standing::Found;
        return state;
    }

    QStringList actionNames() const override { return { pressAction(), CardImage::SettleAction }; }

    QString localizedActionDescription(const QString &name) const override
    {
        if (name == CardImage::SettleAction)
            return QString::fromLatin1(SettleDescription);
        return QAccessibleWidget::localizedActionDescription(name);
    }

    // The caller has its answer before the action runs: turning the last card opens the result
    // dialog, which runs until the player closes it.
    void doAction(const QString &name) override
    {
        if (name != pressAction() && name != CardImage::SettleAction)
            return;
        // Dropped with the card, should it go first.
        QMetaObject::invokeMethod(
            card(),
            [card = card(), press = name == pressAction()] {
                if (card->isBlockedByModal())
                    return;
                if (press)
                    Q_EMIT card->clicked(card->tag());
                else
                    Q_EMIT card->settleRequested();
            },
            Qt::QueuedConnection);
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

const QString CardImage::SettleAction = QStringLiteral("Settle");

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

bool CardImage::isBlockedByModal() const
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != window();
}

void CardImage::setStanding(Standing standing)
{
    if (standing == m_standing)
        return;
    const Standing before = std::exchange(m_standing, standing);
    if (!QAccessible::isActive())
        return;
    // One change to an event: the AT-SPI bridge announces only the first it finds in one.
    const auto announce = [this](void (*mark)(QAccessible::State &)) {
        QAccessible::State changed;
        mark(changed);
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    };
    if ((before == Standing::FaceDown) != (standing == Standing::FaceDown))
        announce([](QAccessible::State &changed) { changed.checked = true; });
    if ((before == Standing::Found) != (standing == Standing::Found))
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
    m_leftClick.press(*event);
    event->accept();
}

void CardImage::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release over the card completes a click.
    const bool click
        = m_leftClick.releaseEndsPress(*event) && rect().contains(event->position().toPoint());
    event->accept();
    if (click)
        Q_EMIT clicked(m_tag);
}

void CardImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The card turns once.
    m_leftClick.doubleClick();
    event->accept();
}
