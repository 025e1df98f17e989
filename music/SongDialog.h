#pragma once

#include "platform/forms/FixedDialog.h"

class QLabel;
class QListWidget;
class QPushButton;
class SongLibrary;

// The song dialog "Select Song": lists the library's songs, names the one playing and starts
// the one the player picks. Made hidden at start-up once the songs are listed; the main
// window's Select Song... shows it.
class SongDialog : public FixedDialog
{
    Q_OBJECT

public:
    // Lists the songs the library holds; the library must outlive the dialog.
    explicit SongDialog(SongLibrary &library, QWidget *parent = nullptr);

    QListWidget *songList;
    QLabel *nowPlayingLabel;
    QPushButton *playButton;

    // The status line's "Now playing: ..." text.
    void setNowPlaying(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void listSongs();
    void clearChoice();
    void playSelectedSong();

    SongLibrary &m_library;
    QLabel *m_songListCaption;
    QPushButton *m_cancelButton;
};
