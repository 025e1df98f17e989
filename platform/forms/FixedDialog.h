#pragma once

#include <QDialog>

// A dialog of the program's classic layout: a fixed client area, a title bar with the close
// box only, centred on the screen every time the program shows it, and no cancel button, so
// Escape leaves it open (only its own buttons and the close box end it).
//
// The window system also sends show events of its own, when a minimised dialog (or its main
// window) is restored; they are spontaneous, and a dialog's showing steps skip them.
class FixedDialog : public QDialog
{
    Q_OBJECT

public:
    FixedDialog(int clientWidth, int clientHeight, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
