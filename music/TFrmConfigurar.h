#pragma once

#include "platform/forms/FixedDialog.h"

class QLabel;
class QListWidget;
class QPushButton;
class SongLibrary;

// The song dialog "Select Song": lists the songs, names the one playing and starts the one the
// player picks. Created hidden at start-up, where it lists the library's songs and starts a
// random one; the main window's Select Song... shows it.
class TFrmConfigurar : public FixedDialog
{
    Q_OBJECT

public:
    // The library must outlive the dialog.
    explicit TFrmConfigurar(SongLibrary &library, QWidget *parent = nullptr);

    QListWidget *LstBoxCanciones;
    QLabel *LblReproActual;
    QPushButton *BtnEscuchar;

    // The status line's "Now playing: ..." text.
    void setNowPlaying(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void BtnEscucharClick();
    void LstBoxCancionesDblClick();
    void buildLayout();

    SongLibrary &m_library;
    QLabel *Label1;
    QPushButton *Button2;
};
