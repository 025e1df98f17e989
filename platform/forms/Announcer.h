#pragma once

#include <QString>
#include <QWidget>

// What the window says to screen readers of a change that has no focus of its own to show it:
// a notification, which they speak wherever their focus is. (Qt brings announcements only from
// 6.8; a screen reader ignores most events of objects other than the one it follows, and with
// Qt 6.4 a name change even of that one.)
//
// It takes no room: each announcement shows it afresh, as a notification appears, and the
// screen reader reads its name then.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent = nullptr);

    // The last text announced.
    QString text() const { return m_text; }

    // Says text to the screen reader, if one listens, while the window is on screen; an empty
    // text says nothing.
    void announce(const QString &text);

Q_SIGNALS:
    // Each text announced, for whatever follows what the window says.
    void announced(const QString &text);

private:
    QString m_text;
};
