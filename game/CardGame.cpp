/*
 * Runs one memory game on a shared GameState and mirrors each change on the GameDisplay.
 * startNewGame must come first, as it deals the faces and empties the pending tags. After that
 * turnCard turns up to two cards and looks for a pair at once, while settleAttempt later keeps or
 * turns back those two. Turning the last pair ends the game from inside turnCard, and advanceClock
 * keeps the time text that the result carries.
 */
#include "CardGame.h"

#include "FinishedGame.h"
#include "GameDisplay.h"
#include "StatusTexts.h"
#include "platform/RandomSource.h"

#include <algorithm>

// The game reaches the screen through GameDisplay only, and its library is built with Qt Core
// alone. Should the widgets ever come within its reach (a link to Qt Widgets), the build stops
// here rather than let a widget slip into the game.
#if __has_include(<QWidget>)
#error "the game library is built without Qt Widgets: it reaches the screen through GameDisplay"
#endif

CardGame::CardGame(GameState &state, GameDisplay &display, RandomSource &random)
    : m_state(state)
    , m_display(display)
    , m_random(random)
{ }

void CardGame::startNewGame()
{
    m_state.GameFinished = false;
    m_state.PairMatched = false;
    m_display.stopClock();
    m_state.TurnedCount = 0;
    m_state.PairsFound = 0;
    m_state.FailedAttempts = 0;
    for (int tag = 0; tag < GameState::CardCount; ++tag)
        m_display.showBack(tag);
    // Every face must be cleared before the deal, which takes NoFace as the sign of a free
    // position.
    for (CardSlot &slot : m_state.Board)
        slot = CardSlot { GameState::NoFace, false };
    m_random.reseedFromClock();
    deal();
    clearPending();
    m_display.setStatusText(StatusTexts::PairsPanel, StatusTexts::pairsFound(0));
    m_display.setStatusText(StatusTexts::FailedAttemptsPanel, StatusTexts::failedAttempts(0));
    m_display.setStatusText(
        StatusTexts::ElapsedTimePanel, StatusTexts::elapsedTime(StatusTexts::clockText(0, 0)));
    m_state.Minutes = 0;
    m_state.Seconds = 0;
    // The panel shows 00:00 but the stored text stays empty until the first tick, so a game
    // finished sooner hands on an empty text.
    m_state.ElapsedText.clear();
    m_display.startClock();
}

void CardGame::deal()
{
    // Each face takes the first two free positions that uniform draws hit, which makes every
    // arrangement of the pairs equally likely.
    // Draws beyond the board, or more faces than it has pairs of places for, would reach
    // outside it or never find a free place.
    const int positions = std::clamp(m_state.HighestCardTag + 1, 0, GameState::CardCount);
    // Draws again until it hits a free position. This ends only while one is left, which the limit
    // of positions / 2 faces ensures: 40 positions take at most 20 faces, and a single position
    // takes none.
    const auto drawFreePosition = [&] {
        int position;
        do {
            position = m_random.below(positions);
        } while (m_state.Board[position].Face != GameState::NoFace);
        return position;
    };
    const int faces = std::min(m_display.faceCount(), positions / 2);
    for (int face = 0; face < faces; ++face) {
        // The first place is filled before the second is drawn, so a face cannot land twice on the
        // same position.
        m_state.Board[drawFreePosition()].Face = face;
        m_state.Board[drawFreePosition()].Face = face;
    }
}

void CardGame::clearPending()
{
    m_state.PendingTags = { GameState::NoCard, GameState::NoCard };
}

void CardGame::turnCard(int tag)
{
    if (tag < 0 || tag >= GameState::CardCount)
        return;
    CardSlot &slot = m_state.Board[tag];
    // Found cards stay face up, so this also keeps them from being turned again.
    if (slot.FaceUp || m_state.TurnedCount == 2)
        return;
    m_display.showFace(tag, slot.Face);
    slot.FaceUp = true;
    ++m_state.TurnedCount;
    auto &emptySlot = m_state.PendingTags[0] == GameState::NoCard ? m_state.PendingTags[0]
                                                                  : m_state.PendingTags[1];
    emptySlot = tag;
    checkForPair(tag);
}

void CardGame::checkForPair(int tag)
{
    // A face is dealt to two positions, so another face-up card with the same face is its partner.
    const int face = m_state.Board[tag].Face;
    for (int other = 0; other < GameState::CardCount; ++other) {
        if (other == tag || !m_state.Board[other].FaceUp || m_state.Board[other].Face != face)
            continue;
        m_state.PairMatched = true;
        ++m_state.PairsFound;
        m_display.setStatusText(
            StatusTexts::PairsPanel, StatusTexts::pairsFound(m_state.PairsFound));
        if (m_state.PairsFound == GameState::PairCount)
            complete();
        return;
    }
}

// The finished flag is set before events are processed and the dialogs run, so a right release
// arriving meanwhile settles nothing.
void CardGame::complete()
{
    m_display.stopClock();
    m_state.GameFinished = true;
    for (int tag = 0; tag < GameState::CardCount; ++tag)
        m_display.showFace(tag, m_state.Board[tag].Face, GameDisplay::Repaint::Later);
    m_display.processPendingEvents();
    m_display.showResultDialog(FinishedGame { m_state.FailedAttempts, m_state.ElapsedText });
    m_display.showHistoryViewer();
}

void CardGame::settleAttempt(MouseButton button)
{
    // With two cards turned, both pending tags hold real positions and can index the board.
    if (m_state.GameFinished || m_state.TurnedCount != 2 || button != MouseButton::Right)
        return;
    if (m_state.PairMatched) {
        for (const int tag : m_state.PendingTags)
            m_display.showFoundMarker(tag);
    } else {
        ++m_state.FailedAttempts;
        m_display.setStatusText(
            StatusTexts::FailedAttemptsPanel, StatusTexts::failedAttempts(m_state.FailedAttempts));
        for (const int tag : m_state.PendingTags) {
            m_display.showBack(tag);
            m_state.Board[tag].FaceUp = false;
        }
    }
    m_state.TurnedCount = 0;
    clearPending();
    m_state.PairMatched = false;
}

void CardGame::advanceClock()
{
    constexpr int SecondsPerMinute = 60;
    // After 00:59 the seconds return to 0 and the minutes go up, giving 01:00.
    if (++m_state.Seconds == SecondsPerMinute) {
        m_state.Seconds = 0;
        ++m_state.Minutes;
    }
    m_state.ElapsedText = StatusTexts::clockText(m_state.Minutes, m_state.Seconds);
    m_display.setStatusText(
        StatusTexts::ElapsedTimePanel, StatusTexts::elapsedTime(m_state.ElapsedText));
}
