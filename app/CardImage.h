#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// One card of the board: a picture control with a tag, painting its bitmap at its top-left
// corner. A click is a left press and release over the same card. (The main window routes the
// releases of the other buttons itself, by where they happen.)
class CardImage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Size = 79;

    CardImage(int tag, QWidget *parent = nullptr);

    // What the card shows, which screen readers hear as its state: face down it can be
    // pressed, turned it is checked, found it is out of play.
    enum class Showing
    {
        Back,
        Face,
        FoundMarker
    };

    int tag() const { return m_tag; }

    Showing showing() const { return m_showing; }
    void setShowing(Showing showing);

    // The card is white until it is given a bitmap to show.
    static constexpr QColor Blank = QColor(255, 255, 255);
    void setBitmap(const QPixmap &bitmap);
    void clearPicture();

Q_SIGNALS:
    void clicked(int tag);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int m_tag;
    QPixmap m_bitmap;
    bool m_leftPressed = false;
    Showing m_showing = Showing::Back;
};
