#include "Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// A notification named by the text last announced.
class NotificationAccessible : public QAccessibleWidget
{
public:
    explicit NotificationAccessible(Announcer *announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification)
    { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const Announcer *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *notificationAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        return new NotificationAccessible(static_cast<Announcer *>(object));
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    // Asked only once accessibility is on, when a screen reader looks.
    static const bool accessible = (QAccessible::installFactory(notificationAccessible), true);
    Q_UNUSED(accessible);
    setFixedSize(0, 0);
    hide();
}

void Announcer::announce(const QString &text)
{
    if (text.isEmpty())
        return;
    m_text = text;
    Q_EMIT announced(text);
    if (!QAccessible::isActive() || !window()->isVisible())
        return;
    // A notification is spoken as it appears.
    hide();
    show();
}
