#pragma once

#include <QString>

#include <cstdint>

// The result of a finished game, as the game hands it to the result dialog, which shows it and
// stores it under the player's name.
struct FinishedGame
{
    std::int32_t FailedAttempts = 0;
    QString ElapsedText; // empty when the game ended before the clock's first tick
};
