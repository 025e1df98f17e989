#pragma once

#include "FormScale.h"

#include <QDialog>

// A dialog of the program's classic layout: a fixed client area, a title bar with the close
// box only, centred on the screen every time the program shows it, and no cancel button, so
// Escape leaves it open (only its own buttons and the close box end it).
//
// Its layout is made for the desktop's font as the dialog is created (FormScale): the classic
// pixels at the default font, grown with a larger one. Its controls are placed through scale().
//
// The window system also sends show events of its own, when a minimised dialog (or its main
// window) is restored; they are spontaneous, and a dialog's showing steps skip them.
class FixedDialog : public QDialog
{
    Q_OBJECT

public:
    // clientWidth and clientHeight are the classic layout's.
    FixedDialog(int clientWidth, int clientHeight, QWidget *parent = nullptr);

    const FormScale &scale() const { return m_scale; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    FormScale m_scale;
};
