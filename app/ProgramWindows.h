#pragma once

#include "TFrmPrincipal.h"

class ApplicationState;

// The program's long-lived windows over one application object, made in their designed order.
// The main window deals the first game and is shown at once; the song dialog (whose creation
// starts the music), the result dialog and the history viewer follow its first frame, with the
// icon's larger sizes, so that none of them can delay it.
class ProgramWindows
{
public:
    // app must outlive the windows.
    explicit ProgramWindows(ApplicationState &app);

    void show();

    TFrmPrincipal &mainWindow() { return m_mainWindow; }

private:
    void createDialogs();

    ApplicationState &m_app;
    TFrmPrincipal m_mainWindow;
};
