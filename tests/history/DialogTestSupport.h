#pragma once

#include "platform/ApplicationErrorBox.h"

#include <QScreen>
#include <QStringList>
#include <QWidget>

// Records what would go to the application's error box instead of opening a modal box.
class ErrorRecorder
{
public:
    ErrorRecorder()
    {
        ApplicationErrorBox::setPresenter([this](const QString &text) { texts.append(text); });
    }
    ~ErrorRecorder() { ApplicationErrorBox::setPresenter({}); }
    ErrorRecorder(const ErrorRecorder &) = delete;
    ErrorRecorder &operator=(const ErrorRecorder &) = delete;

    QStringList texts;
};

// Where a window's frame stands relative to the middle of its screen.
inline QPoint offsetFromScreenCentre(const QWidget &window)
{
    return window.frameGeometry().center() - window.screen()->geometry().center();
}
