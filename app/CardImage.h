#pragma once

#include "platform/forms/LeftClick.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

// One card of the board: a picture control with a tag, painting its bitmap at its top-left
// corner. A click is a left press and release over the same card. (The main window routes the
// releases of the other buttons itself, by where they happen.)
//
// Screen readers and switch access find it as a button with two actions: Press turns it, as a
// click does, and Settle settles the attempt, as a right-button release over it does. Like the
// mouse, they reach it only while no modal window keeps its window from the player, and like
// Qt's own buttons they act after the caller has had its answer, so an action that opens a
// dialog never keeps the caller waiting on it.
class CardImage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Size = 79;

    CardImage(int tag, QWidget *parent = nullptr);

    // How the card stands in the game, which screen readers hear as its state: face down it
    // can be pressed, turned it is checked, found it is out of play (as every card is once the
    // game is over, when the found ones show their faces again).
    enum class Standing
    {
        FaceDown,
        Turned,
        Found
    };

    int tag() const { return m_tag; }

    Standing standing() const { return m_standing; }
    void setStanding(Standing standing);

    // The card is white until it is given a bitmap to show.
    static constexpr QColor Blank = QColor(255, 255, 255);
    void setBitmap(const QPixmap &bitmap);
    void clearPicture();

    // The name screen readers know the settling action by.
    static const QString SettleAction;

    // Whether a modal window other than this card's own keeps its window from the player, so
    // that no input reaches the card.
    bool isBlockedByModal() const;

Q_SIGNALS:
    void clicked(int tag);
    void settleRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int m_tag;
    QPixmap m_bitmap;
    LeftClick m_leftClick;
    Standing m_standing = Standing::FaceDown;
};
