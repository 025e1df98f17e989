#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

// The frame a window draws itself where the compositor leaves the frame to the program, as
// GNOME's Mutter and weston do on Wayland. Qt's own frame there offers minimise, maximise and
// close on every window, whatever the window can do; this one offers only the buttons its
// window's flags name, beside the window's icon and title, and moves the window when its title
// is dragged.
class ClientFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Height = 30;

    // Frames window where the platform leaves the frame to the program (Wayland), before the
    // window is first shown; returns the frame, or nullptr where the window system draws it.
    static ClientFrame *frameWhereNeeded(QWidget *window);

    // Takes the window system's frame off window, keeping the buttons its flags name for this
    // one, and keeps room for this one at its top, as the window's top contents margin: its
    // layout lies below, and a size it fixes counts it.
    explicit ClientFrame(QWidget *window);

    QAbstractButton *minimizeButton() const { return m_minimize; }
    QAbstractButton *maximizeButton() const { return m_maximize; }
    QAbstractButton *closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void followWindow();
    bool canMaximize() const;

    QWidget *m_window;
    Qt::WindowFlags m_buttons;
    QLabel *m_icon;
    QLabel *m_title;
    QAbstractButton *m_minimize;
    QAbstractButton *m_maximize;
    QAbstractButton *m_close;
};
