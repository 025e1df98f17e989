/*
 * Plays thousands of random card games from one fixed seed and checks the whole game state after
 * each event. RandomPlay drives a CardGame through the calls a window would make, while keeping
 * its own count of misses and ticks as a second opinion. After an event, checkInvariants()
 * compares the GameState with those counts and with what the RecordingDisplay was last told to
 * show. Each game has a random phase, after which it is usually played out by a simple strategy
 * that completes it. A fatal assertion leaves only its own function, so the loops ask failed()
 * before they go on.
 */
#include "RecordingDisplay.h"

#include "game/CardGame.h"
#include "platform/RandomSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

using Button = CardGame::MouseButton;
using Shows = RecordingDisplay::Shows;

constexpr int Games = 10000;
constexpr int MaxRandomEventsPerGame = 400;
// The 40 cards have the tags 0 to 39.
constexpr int HighestTag = 39;
// Played out as playToTheEnd() plays, a game takes at most three events a pair (turn a card,
// turn its partner, release); a game far beyond that never ends.
constexpr int MaxEventsToTheEnd = 100 * GameState::PairCount;
constexpr int SecondsPerMinute = 60;

// Passes when a text reads as expected; else says what it read.
testing::AssertionResult reads(const QString &text, const QString &expected)
{
    if (text == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << "reads \"" << text.toStdString() << "\", not \"" << expected.toStdString() << '"';
}

// The status texts as the player reads them.
QString pairsPanel(int pairsFound)
{
    // The four trailing spaces belong to the text and are compared too.
    return QStringLiteral("Occurrences found: ") + QString::number(pairsFound)
        + QStringLiteral("/20    ");
}

QString failedAttemptsPanel(int failedAttempts)
{
    return QStringLiteral("Failed attempts: ") + QString::number(failedAttempts);
}

// The clock after that many ticks: minutes of at least two digits, seconds of two.
QString clockAfter(int ticks)
{
    // The widths are minimums: 75 ticks read 01:15, and 6000 read 100:00 with no digit lost.
    return QString::asprintf("%02d:%02d", ticks / SecondsPerMinute, ticks % SecondsPerMinute);
}

// Plays random games and checks every invariant of the game state, and that the display
// agrees with it, after every single event. The first failed check ends the play.
class RandomPlay
{
public:
    // The same generator picks the events and feeds the game's random source, so the one seed
    // settles both the deals and the play.
    explicit RandomPlay(unsigned seed)
        : m_chooser(seed)
        , m_random([this] { return m_chooser(); })
        , m_game(m_state, m_display, m_random)
    {
        // Must be set before the first startNewGame(), which deals up to this tag.
        m_state.HighestCardTag = HighestTag;
        m_display.logCalls = false;
    }

    long events = 0;
    int completedGames = 0;

    // Random events may finish the game early; playToTheEnd() then skips its loop and only makes
    // the closing checks.
    void playOneGame()
    {
        newGame();
        for (int event = 0; event < MaxRandomEventsPerGame && !m_state.GameFinished && !failed();
             ++event)
            randomEvent();
        // Most games are then played out, so completion is reached often; some are left
        // half-way, for the next new game to abandon.
        if (pick(10) != 0 && !failed())
            playToTheEnd();
    }

private:
    // True after any failure in the running test, including the fatal ones that returned from a
    // deeper function.
    static bool failed() { return ::testing::Test::HasFailure(); }

    // Gives 0 to n - 1, both included, so n must be at least 1. How the distribution maps the
    // generator's numbers is up to the standard library, so another library may play other games.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_chooser); }

    void newGame()
    {
        // The expected counts restart with the game, and the fresh deal is checked before anything
        // is turned.
        m_game.startNewGame();
        m_misses = 0;
        m_ticks = 0;
        m_clock = clockAfter(0);
        m_eventsThisGame = 0;
        afterEvent();
    }

    void randomEvent()
    {
        // Out of 100: 45 turn any card, 15 turn the partner of a pending one, 20 release right, 8
        // release another button, 11 tick and 1 starts anew. Many of these should be ignored in
        // the current state, which is checked as well.
        const int kind = pick(100);
        if (kind < 45)
            m_game.turnCard(pick(GameState::CardCount));
        else if (kind < 60)
            clickPartnerOfPending();
        else if (kind < 80)
            release(Button::Right);
        else if (kind < 88)
            release(pick(2) ? Button::Left : Button::Middle);
        else if (kind < 99)
            tick();
        else
            newGame();
        afterEvent();
    }

    void clickPartnerOfPending()
    {
        // The second slot is looked at only when the first is empty. With two cards turned this is
        // a third click, which must change nothing.
        const int pending = m_state.PendingTags[0] != GameState::NoCard ? m_state.PendingTags[0]
                                                                        : m_state.PendingTags[1];
        if (pending == GameState::NoCard)
            return;
        for (int tag = 0; tag < GameState::CardCount; ++tag) {
            if (tag != pending && m_state.Board[tag].Face == m_state.Board[pending].Face)
                m_game.turnCard(tag);
        }
    }

    void release(Button button)
    {
        // Worked out before the call, because settling clears the attempt it is judged by. Only a
        // right release on two unmatched cards counts as a miss.
        const bool settlesMiss = !m_state.GameFinished && m_state.TurnedCount == 2
            && !m_state.PairMatched && button == Button::Right;
        m_game.settleAttempt(button);
        m_misses += settlesMiss;
    }

    void tick()
    {
        // The window only delivers ticks while the clock runs.
        if (!m_display.clockRunning)
            return;
        m_game.advanceClock();
        m_clock = clockAfter(++m_ticks);
    }

    void playToTheEnd()
    {
        // One step of the attempt per round: settle two turned cards, complete a single one, or
        // start a new attempt. This strategy makes no miss of its own, so any failed attempt comes
        // from the random phase.
        for (int event = 0; !m_state.GameFinished; ++event) {
            ASSERT_LT(event, MaxEventsToTheEnd)
                << "the game does not end: " << m_state.PairsFound << " pairs found, "
                << m_state.TurnedCount << " cards turned, " << faceUpCards() << " face up";
            if (m_state.TurnedCount == 2) {
                release(Button::Right);
            } else if (m_state.TurnedCount == 1) {
                clickPartnerOfPending();
            } else {
                turnAFaceDownCard();
            }
            afterEvent();
            if (failed())
                return;
        }
        ++completedGames;
        ASSERT_EQ(m_state.FailedAttempts, m_misses);
        ASSERT_EQ(m_display.result.FailedAttempts, m_misses);
        // A game finished without a single tick reports an empty time, not 00:00.
        ASSERT_TRUE(reads(m_display.result.ElapsedText, m_ticks ? m_clock : QString()))
            << "the result's time";
    }

    void turnAFaceDownCard()
    {
        // Searches from a random card and wraps round, so that each card is tried once: from 38,
        // the third step after it looks at 41 % 40 = 1.
        const int first = pick(GameState::CardCount);
        for (int step = 0; step < GameState::CardCount; ++step) {
            const int tag = (first + step) % GameState::CardCount;
            if (!m_state.Board[tag].FaceUp) {
                m_game.turnCard(tag);
                return;
            }
        }
        FAIL() << "every card is face up, yet the game goes on with " << m_state.PairsFound
               << " pairs found";
    }

    int faceUpCards() const
    {
        int up = 0;
        for (const CardSlot &card : m_state.Board)
            up += card.FaceUp;
        return up;
    }

    // Runs after every event; the added failure tells how far into the game the broken check was
    // seen.
    void afterEvent()
    {
        ++events;
        ++m_eventsThisGame;
        checkInvariants();
        if (failed())
            ADD_FAILURE() << "seen after event " << m_eventsThisGame << " since the last new game";
    }

    void checkInvariants()
    {
        const GameState &s = m_state;
        const auto isPending
            = [&](int tag) { return s.PendingTags[0] == tag || s.PendingTags[1] == tag; };

        int filled = 0;
        for (int slot : s.PendingTags) {
            // An empty slot must be skipped before it could be used as an index into the board.
            if (slot == GameState::NoCard)
                continue;
            ++filled;
            ASSERT_TRUE(s.Board[slot].FaceUp);
        }
        ASSERT_EQ(s.TurnedCount, filled);
        if (filled == 2) {
            ASSERT_NE(s.PendingTags[0], s.PendingTags[1]);
        }

        std::array<int, GameState::PairCount> dealt {};
        int foundCards = 0;
        for (int tag = 0; tag < GameState::CardCount; ++tag) {
            const CardSlot &card = s.Board[tag];
            // The range is asserted before the face indexes the tally below.
            ASSERT_GE(card.Face, 0);
            ASSERT_LT(card.Face, GameState::PairCount);
            ++dealt[card.Face];
            const auto &shown = m_display.cards[tag];
            if (!card.FaceUp) {
                ASSERT_EQ(shown.shows, Shows::Back) << "tag " << tag;
                continue;
            }
            // A finished game shows all its faces again, including pairs that had been replaced by
            // markers.
            if (isPending(tag) || s.GameFinished) {
                ASSERT_EQ(shown.shows, Shows::Face);
                ASSERT_EQ(shown.face, card.Face);
            } else {
                ASSERT_EQ(shown.shows, Shows::FoundMarker);
            }
            if (!isPending(tag)) {
                ++foundCards;
                // A card turned outside the attempt belongs to a found pair: its partner is up too.
                bool partnerUp = false;
                for (int other = 0; other < GameState::CardCount; ++other)
                    partnerUp |= other != tag && s.Board[other].Face == card.Face
                        && s.Board[other].FaceUp;
                ASSERT_TRUE(partnerUp);
            }
        }
        for (int times : dealt)
            ASSERT_EQ(times, 2);

        if (s.PairMatched) {
            ASSERT_EQ(s.TurnedCount, 2);
            ASSERT_EQ(s.Board[s.PendingTags[0]].Face, s.Board[s.PendingTags[1]].Face);
        }
        // A matching pair counts as soon as its second card is turned, but its cards are still
        // pending and not in foundCards. With three settled pairs and a fourth just matched, that
        // is 6 / 2 + 1 = 4.
        const int pendingPair = s.PairMatched && !s.GameFinished ? 1 : 0;
        if (!s.GameFinished) {
            ASSERT_EQ(s.PairsFound, foundCards / 2 + pendingPair);
        } else {
            // The last pair is never settled: it stays pending and matched when the game ends.
            ASSERT_EQ(s.PairsFound, GameState::PairCount);
            ASSERT_EQ(s.TurnedCount, 2);
            ASSERT_TRUE(s.PairMatched);
            ASSERT_FALSE(m_display.clockRunning);
        }
        ASSERT_EQ(m_display.clockRunning, !s.GameFinished);

        ASSERT_EQ(s.FailedAttempts, m_misses);
        ASSERT_EQ(s.Minutes * SecondsPerMinute + s.Seconds, m_ticks);
        // The stored time stays empty until the first tick, while the panel already reads 00:00.
        ASSERT_TRUE(reads(s.ElapsedText, m_ticks ? m_clock : QString())) << "the elapsed time";
        ASSERT_TRUE(reads(m_display.panels[0], pairsPanel(s.PairsFound))) << "status panel 0";
        ASSERT_TRUE(reads(m_display.panels[1], failedAttemptsPanel(m_misses))) << "status panel 1";
        ASSERT_TRUE(reads(m_display.panels[2], QStringLiteral("Elapsed time: ") + m_clock))
            << "status panel 2";
    }

    // Declared before m_random, which draws from it, and m_game comes after all it is built on,
    // since members are initialised in this order.
    std::mt19937_64 m_chooser;
    GameState m_state;
    RecordingDisplay m_display;
    RandomSource m_random;
    CardGame m_game;
    int m_misses = 0;
    int m_ticks = 0;
    // The clock as the player reads it after m_ticks.
    QString m_clock;
    int m_eventsThisGame = 0;
};

TEST(CardGameProperties, randomGamesKeepEveryInvariant)
{
    RandomPlay play(20261215);
    for (int game = 0; game < Games; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        play.playOneGame();
        if (::testing::Test::HasFailure())
            return;
    }
    // Guards the test itself: were completion rare, the checks on finished games would hardly run.
    EXPECT_GT(play.completedGames, Games / 2);
    std::printf("played %d random games (%d completed), %ld events\n", Games, play.completedGames,
        play.events);
}

} // namespace
