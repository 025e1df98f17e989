#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QWidget;

// Runs the part of start-up that a window's first frame does not need once that frame is on
// screen, so that none of it can delay the frame.
class AfterFirstFrame : public QObject
{
    Q_OBJECT

public:
    // The latest the work waits for an exposure that may never come: a window manager may map
    // the window minimised or on another workspace.
    static constexpr std::chrono::milliseconds Latest { 1000 };

    // Runs work once, after the first exposure of shownWindow (which show() has created) has
    // been painted, or after latest when none comes sooner.
    static void run(QWidget *shownWindow, std::function<void()> work,
        std::chrono::milliseconds latest = Latest);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AfterFirstFrame(QWidget *window, std::function<void()> work, std::chrono::milliseconds latest);
    void runOnce();

    std::function<void()> m_work;
};
