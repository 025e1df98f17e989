#include "ProgramWindows.h"

#include "AfterFirstFrame.h"
#include "ApplicationIcon.h"
#include "ApplicationState.h"
#include "history/HistoryViewer.h"
#include "history/ResultDialog.h"
#include "music/SongDialog.h"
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
    // The song dialog shows the songs as listed now, and the music starts before the other
    // dialogs are made.
    m_app.songLibrary.loadSongList();
    auto *songDialog = new SongDialog(m_app.songLibrary, &m_mainWindow);
    // A song that cannot start is reported, and start-up goes on without music. A drawn file
    // the player cannot take is not: nobody asked for it; Select Song... names no song.
    ApplicationErrorBox::run([this] { m_app.songLibrary.playRandomSong(); });
    auto *resultDialog = new ResultDialog(m_app.history, &m_mainWindow);
    auto *historyViewer = new HistoryViewer(m_app.history, &m_mainWindow);
    m_mainWindow.setDialogs(songDialog, resultDialog, historyViewer);
    m_mainWindow.setWindowIcon(ApplicationIcon::upTo(ApplicationIcon::AllSizes));
}
