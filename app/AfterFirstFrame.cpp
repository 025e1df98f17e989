/*
 * Holds back work until a window has been painted: the window's expose event and a timer both lead
 * to runOnce, and whichever comes first takes the work, leaving nothing for the other.
 */
#include "AfterFirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

void AfterFirstFrame::run(
    QWidget *shownWindow, std::function<void()> work, std::chrono::milliseconds latest)
{
    // The window owns this object, so destroying the window first drops the work unrun.
    new AfterFirstFrame(shownWindow, std::move(work), latest);
}

AfterFirstFrame::AfterFirstFrame(
    QWidget *window, std::function<void()> work, std::chrono::milliseconds latest)
    : QObject(window)
    , m_work(std::move(work))
{
    if (QWindow *handle = window->windowHandle())
        handle->installEventFilter(this);
    QTimer::singleShot(latest, this, &AfterFirstFrame::runOnce);
}

bool AfterFirstFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The exposed window is painted while this event is handled; a queued call comes after.
    if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
        QMetaObject::invokeMethod(this, &AfterFirstFrame::runOnce, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void AfterFirstFrame::runOnce()
{
    if (!m_work)
        return;
    // Emptied before the call, so a trigger delivered while the work runs finds nothing to repeat.
    const std::function<void()> work = std::exchange(m_work, nullptr);
    deleteLater();
    work();
}
