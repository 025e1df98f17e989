#pragma once

#include "game/GameState.h"

#include <QString>
#include <QStringList>

// What a screen reader hears of the board: each card's name, and the words for what one action
// of the player changed, which the main window announces. Cards are named by where they lie,
// counted from 1 as a player counts, and what they show: face down, their face once turned,
// and their face and that they were found once found (which stays true when the finished game
// shows their faces again).
namespace SpokenChanges {

QString faceDownName(int tag);
QString turnedName(int tag, const QString &face);
QString foundName(int tag, const QString &face);

// What an action changed, from the game as it was before it to the game after it: the card it
// turned (with the pair it made), the attempt it settled (the pair found, or both cards face
// down again) and the status line's counts that changed. faceNames names the face pictures.
// Empty when the action changed nothing, as one the rules ignore.
QString ofAction(const GameState &before, const GameState &after, const QStringList &faceNames);

// A freshly dealt game, with the counts it starts from.
QString ofNewGame(const GameState &game);

} // namespace SpokenChanges
