#pragma once

#include "music/SongLibrary.h"

#include "platform/forms/FixedDialog.h"

class CommandPlayer;
class QLabel;
class QListWidget;
class QPushButton;
class RandomSource;
struct SongState;

// The song dialog "Select Song": lists the songs, names the one playing and starts the one the
// player picks. Created hidden at start-up, where it starts a random song; the main window's
// Audio menu calls its four commands.
class TFrmConfigurar : public FixedDialog
{
    Q_OBJECT

public:
    TFrmConfigurar(
        SongState &songs, RandomSource &random, CommandPlayer &player, QWidget *parent = nullptr);

    QListWidget *LstBoxCanciones;
    QLabel *LblReproActual;
    QPushButton *BtnEscuchar;

    void ReproducirMusica(const QString &Archivo);
    void DetenerReproduccion();
    void PlaySongRow(int i);

    // Audio menu: Play/Restart Default Song, Play Random Song, Stop Song, Select Song...
    void playDefaultSong();
    void playRandomSong();
    void stopSong();
    void selectSong();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void BtnEscucharClick();
    void LstBoxCancionesDblClick();
    void buildLayout();

    SongLibrary m_library;
    QLabel *Label1;
    QPushButton *Button2;
};
