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
    void StartNewGame();

    // A left click on card tag.
    void Image1Click(int tag);

    // A mouse button released over a card or the bare board.
    void Image1MouseUp(MouseButton button);

    // One tick of the one-second clock.
    void Timer1Timer();

private:
    void CheckForPair(int tag);
    void deal();
    void complete();
    void clearPending();

    GameState &m_state;
    GameDisplay &m_display;
    RandomSource &m_random;
};
