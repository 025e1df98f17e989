#pragma once

#include <QWidget>

// The green surface under the cards. A release over its margins and the gaps between cards
// counts like one over a card.
class BoardSurface : public QWidget
{
    Q_OBJECT

public:
    static constexpr QColor Green { 0, 128, 0 };

    explicit BoardSurface(QWidget *parent = nullptr);

Q_SIGNALS:
    void released(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
