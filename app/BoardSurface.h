#pragma once

#include <QWidget>

// The green surface under the cards. The main window treats a release over its margins and
// the gaps between cards like one over a card.
class BoardSurface : public QWidget
{
    Q_OBJECT

public:
    static constexpr QColor Green { 0, 128, 0 };

    explicit BoardSurface(QWidget *parent = nullptr);
};
