#pragma once

#include "MainWindow.h"

class ApplicationState;

// The program's long-lived windows over one application object, and the start-up around them.
// The main window deals the first game and is shown at once; the song list, the song dialog,
// the first song, the result dialog and the history viewer follow its first frame, in that
// order, with the icon's larger sizes, so that none of them can delay it.
class ProgramWindows
{
public:
    // app must outlive the windows.
    explicit ProgramWindows(ApplicationState &app);

    void show();

    MainWindow &mainWindow() { return m_mainWindow; }

private:
    void createDialogs();

    ApplicationState &m_app;
    MainWindow m_mainWindow;
};
