#pragma once

#include <QString>

#include <array>
#include <cstdint>

// One board position: the picture it carries and whether it is turned.
struct CardSlot
{
    std::int32_t Face = 0; // index into the face pictures, 0..19; -1 only while dealing
    bool FaceUp = false; // its face or the found marker shows; a left click does nothing

    bool operator==(const CardSlot &) const = default;
};

// The state of the one game played at a time. The application owns one instance for the
// whole run; the main window's handlers change it, and a finished game hands its result on as
// a FinishedGame.
struct GameState
{
    static constexpr int CardCount = 40;
    static constexpr int PairCount = 20;
    static constexpr std::int32_t NoCard = -1;
    static constexpr std::int32_t NoFace = -1;

    std::array<CardSlot, CardCount> Board {};
    std::array<std::int32_t, 2> PendingTags { 0, 0 };
    std::int32_t TurnedCount = 0;
    bool PairMatched = false;
    std::int32_t PairsFound = 0;
    std::int32_t FailedAttempts = 0;
    bool GameFinished = false;
    std::int32_t Minutes = 0;
    std::int32_t Seconds = 0;
    QString ElapsedText;

    // The highest card tag the deal draws from; the main window sets it to the last card's.
    std::int32_t HighestCardTag = 0;
};
