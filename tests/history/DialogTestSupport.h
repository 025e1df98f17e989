#pragma once

#include "platform/forms/ApplicationErrorBox.h"

#include "OddFiles.h"

#include <QScreen>
#include <QStringList>
#include <QTest>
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

// The rows of a test over every odd file in place of the history.
inline void addOddFileRows()
{
    QTest::addColumn<OddFiles::Kind>("kind");
    for (const OddFiles::Kind kind : OddFiles::AllKinds)
        QTest::newRow(OddFiles::nameOf(kind)) << kind;
}
