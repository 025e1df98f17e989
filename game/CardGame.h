#pragma once

#include "GameState.h"

class GameDisplay;
class RandomSource;

// The rules of play: the deal, turning cards, settling attempts and the clock. It changes the
// screen only through GameDisplay, so it runs without a window.
class CardGame
{
public:
    enum class MouseButton
    {
        Left,
        Right,
        Middle
    };

    CardGame(GameState &state, GameDisplay &display, RandomSource &random);

    // Abandons the game under way and deals a fresh board.
    void startNewGame();

    // A left click on card tag: turns it face up unless two cards are already turned.
    void turnCard(int tag);

    // A mouse button released over a card or the bare board: a right release settles the two
    // turned cards, found or turned back.
    void settleAttempt(MouseButton button);

    // One tick of the one-second clock.
    void advanceClock();

private:
    void checkForPair(int tag);
    void deal();
    void complete();
    void clearPending();

    GameState &m_state;
    GameDisplay &m_display;
    RandomSource &m_random;
};
