#include "ProgramWindows.h"

#include "AfterFirstFrame.h"
#include "ApplicationIcon.h"
#include "ApplicationState.h"
#include "history/TFrmGuardarJuego.h"
#include "history/TFrmHistorial.h"
#include "music/TFrmConfigurar.h"
#include "platform/forms/ApplicationErrorBox.h"
#include "platform/forms/FormStyle.h"

ProgramWindows::ProgramWindows(ApplicationState &app)
    : m_app(app)
    , m_mainWindow(app)
{ }

void ProgramWindows::show()
{
    FormStyle::centreOnScreen(&m_mainWindow);
    m_mainWindow.show();
    AfterFirstFrame::run(
        &m_mainWindow, [this] { ApplicationErrorBox::run([this] { createDialogs(); }); });
}

void ProgramWindows::createDialogs()
{
    // Creating the song dialog lists the songs and starts a random one: the music begins here.
    auto *songDialog = new TFrmConfigurar(m_app.songLibrary, &m_mainWindow);
    auto *resultDialog = new TFrmGuardarJuego(m_app.game, m_app.historyFolder, &m_mainWindow);
    auto *historyViewer = new TFrmHistorial(m_app.historyFolder, &m_mainWindow);
    m_mainWindow.setDialogs(songDialog, resultDialog, historyViewer);
    m_mainWindow.setWindowIcon(ApplicationIcon::upTo(ApplicationIcon::AllSizes));
}
