#pragma once

#include "game/GameState.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

// What the tests of the main window ask about a dealt board.
namespace BoardChecks {

// The other card with the same face, or -1.
inline int partnerOf(const GameState &game, int tag)
{
    for (int other = 0; other < GameState::CardCount; ++other)
        if (other != tag && game.Board[other].Face == game.Board[tag].Face)
            return other;
    return -1;
}

// The card at tag turned: its face drawn over the board's green, corners included.
inline QImage expectedFace(const GameState &game, int tag)
{
    const QImage face(
        QStringLiteral(":/faces/face%1.png").arg(game.Board[tag].Face, 2, 10, QLatin1Char('0')));
    QImage expected(face.size(), QImage::Format_RGB32);
    expected.fill(QColor(0, 128, 0));
    QPainter(&expected).drawImage(0, 0, face);
    return expected;
}

} // namespace BoardChecks
