/*
 * Tests the rules of the card game one by one: the deal, the turning and settling of cards, the
 * clock, the end of a game and the exact texts shown. CardGameTest deals a board from repeatable
 * seeds and clears the display's log, so a test sees only the calls it causes. Tests then act
 * through turnCard(), settleAttempt() and advanceClock(), and compare both the GameState and what
 * the RecordingDisplay received. A table of transitions covers the single attempt, and the Deal
 * tests build their own games to control the seed, the number of faces or the highest tag.
 */
#include "RecordingDisplay.h"

#include "game/CardGame.h"
#include "game/StatusTexts.h"
#include "platform/RandomSource.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <tuple>

namespace {

using Button = CardGame::MouseButton;
using Shows = RecordingDisplay::Shows;

constexpr int HighestTag = 39;

// Each test gets a fresh fixture with a game already dealt and no card turned. The helpers find
// cards by face, so tests need not know the deal.
class CardGameTest : public ::testing::Test
{
public:
    CardGameTest()
        : random([this] { return nextSeed++; })
        , game(state, display, random)
    {
        // The highest tag has to be in place before the deal. Clearing the log afterwards drops
        // the calls of this first deal, but the cards and panels keep what they show.
        state.HighestCardTag = HighestTag;
        game.startNewGame();
        display.calls.clear();
    }

    // Returns the other card with the same face, turned or not, or -1 when there is none. A full
    // deal has exactly one such card.
    int partnerOf(int tag) const
    {
        for (int other = 0; other < GameState::CardCount; ++other) {
            if (other != tag && state.Board[other].Face == state.Board[tag].Face)
                return other;
        }
        return -1;
    }

    // Returns the lowest face-down card with another face, or -1. The answer changes as cards are
    // turned, so keep it if it is needed again; card `tag` itself is left out either way.
    int cardNotMatching(int tag) const
    {
        for (int other = 0; other < GameState::CardCount; ++other) {
            if (other != tag && state.Board[other].Face != state.Board[tag].Face
                && !state.Board[other].FaceUp)
                return other;
        }
        return -1;
    }

    // Finds `pairs` more pairs in tag order, settling each with a right release unless it
    // ended the game.
    void findPairs(int pairs)
    {
        // Needs a board with no attempt under way. One pass is enough: a card whose partner had a
        // lower tag is already up and is skipped.
        int found = 0;
        for (int tag = 0; tag < GameState::CardCount && found < pairs; ++tag) {
            if (state.Board[tag].FaceUp)
                continue;
            game.turnCard(tag);
            game.turnCard(partnerOf(tag));
            if (!state.GameFinished)
                game.settleAttempt(Button::Right);
            ++found;
        }
    }

    // The face of every card, in tag order.
    std::array<std::int32_t, GameState::CardCount> faces() const
    {
        // A copy, so it can be compared after the next deal has overwritten the board.
        std::array<std::int32_t, GameState::CardCount> dealt {};
        for (int tag = 0; tag < GameState::CardCount; ++tag)
            dealt[tag] = state.Board[tag].Face;
        return dealt;
    }

    // The order of these members matters: the game is built from the three objects before it, and
    // the random source reads nextSeed.
    GameState state;
    RecordingDisplay display;
    // A seed that differs at every reading, as the clock's does, yet is the same in every run.
    std::uint64_t nextSeed = 1234;
    RandomSource random;
    CardGame game;
};

// What the game keeps of an attempt and its progress.
auto progressOf(const GameState &game)
{
    // make_tuple copies the values, so the result is a snapshot that later moves don't change. The
    // clock's fields are left out.
    return std::make_tuple(game.Board, game.PendingTags, game.TurnedCount, game.PairMatched,
        game.PairsFound, game.FailedAttempts, game.GameFinished);
}

TEST_F(CardGameTest, newGameDealsEveryFaceTwiceFaceDown)
{
    // Twenty different faces, the lowest 0 and the highest 19, leave no gap between them; that
    // each comes twice then accounts for all 40 cards.
    std::map<int, int> timesDealt;
    for (int tag = 0; tag < GameState::CardCount; ++tag) {
        ++timesDealt[state.Board[tag].Face];
        EXPECT_FALSE(state.Board[tag].FaceUp);
        EXPECT_EQ(display.cards[tag].shows, Shows::Back);
    }
    ASSERT_EQ(timesDealt.size(), 20u);
    EXPECT_EQ(timesDealt.begin()->first, 0);
    EXPECT_EQ(timesDealt.rbegin()->first, 19);
    for (const auto &[face, times] : timesDealt)
        EXPECT_EQ(times, 2) << "face " << face;

    EXPECT_EQ(state.TurnedCount, 0);
    EXPECT_EQ(state.PairsFound, 0);
    EXPECT_EQ(state.FailedAttempts, 0);
    // -1 marks an empty slot of the attempt.
    EXPECT_EQ(state.PendingTags, (std::array<std::int32_t, 2> { -1, -1 }));
    // The stored time is empty until the first tick, although the panel shows 00:00.
    EXPECT_TRUE(state.ElapsedText.isEmpty());
    EXPECT_TRUE(display.clockRunning);
}

TEST_F(CardGameTest, statusTextsAreExact)
{
    // Written out in full rather than built with StatusTexts, so that a change to a text there is
    // noticed here.
    EXPECT_EQ(display.panels[0], QStringLiteral("Occurrences found: 0/20    "));
    EXPECT_EQ(display.panels[1], QStringLiteral("Failed attempts: 0"));
    EXPECT_EQ(display.panels[2], QStringLiteral("Elapsed time: 00:00"));

    game.turnCard(0);
    game.turnCard(partnerOf(0));
    // The pair counts when its second card is turned, before the release that settles it.
    EXPECT_EQ(display.panels[0], QStringLiteral("Occurrences found: 1/20    "));

    game.settleAttempt(Button::Right);
    // The search needs no upper bound, because only two cards are up at this point.
    const int first = [&] {
        for (int tag = 0;; ++tag)
            if (!state.Board[tag].FaceUp)
                return tag;
    }();
    game.turnCard(first);
    game.turnCard(cardNotMatching(first));
    EXPECT_EQ(display.panels[1], QStringLiteral("Failed attempts: 0"))
        << "a miss counts only when settled";
    game.settleAttempt(Button::Right);
    EXPECT_EQ(display.panels[1], QStringLiteral("Failed attempts: 1"));
}

TEST_F(CardGameTest, newGameRunsItsStepsInOrder)
{
    // Leaves an attempt open, so that the new game has something to abandon; the log is then
    // cleared to hold only the restart.
    game.turnCard(0);
    display.calls.clear();
    game.startNewGame();

    // One stop, 40 backs, three panels and one start make 45 calls: entry 0, entries 1 to 40,
    // entries 41 to 43 and entry 44. The clock is stopped before the board changes and started
    // once all is shown.
    ASSERT_EQ(display.calls.size(), 1 + 40 + 3 + 1);
    EXPECT_EQ(display.calls.first(), QStringLiteral("stop clock"));
    for (int tag = 0; tag < GameState::CardCount; ++tag)
        EXPECT_EQ(display.calls[1 + tag], QStringLiteral("back %1").arg(tag));
    EXPECT_EQ(display.calls[41], QStringLiteral("panel 0 'Occurrences found: 0/20    '"));
    EXPECT_EQ(display.calls[42], QStringLiteral("panel 1 'Failed attempts: 0'"));
    EXPECT_EQ(display.calls[43], QStringLiteral("panel 2 'Elapsed time: 00:00'"));
    EXPECT_EQ(display.calls.last(), QStringLiteral("start clock"));
}

// Declared ahead because the rows below hold functions taking the fixture, while the fixture is
// itself parameterised by the row.
class TransitionTest;

// One row per line of the attempt's transition table: the state after the event, and what the
// event shows, as the display calls it makes in order; none for an event that does nothing.
struct Transition
{
    const char *name;
    // Brings the fresh game to the state the row starts from; its display calls are not compared.
    std::function<void(TransitionTest &)> before;
    std::function<void(TransitionTest &)> event;
    // This and the next three fields are the totals after the event, not the change it makes: a
    // row that starts from a counted pair still expects one pair found.
    int turnedCount;
    int pairsFound;
    int failedAttempts;
    bool pairMatched;
    // Evaluated after `before` but ahead of `event`, so it may read the pending slots that the
    // event will clear.
    std::function<QStringList(const TransitionTest &)> shows;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const Transition &row, std::ostream *out)
{
    *out << row.name;
}

// The helpers are public because the functions in the table call them from outside the class.
class TransitionTest : public CardGameTest, public ::testing::WithParamInterface<Transition>
{
public:
    void click(int tag) { game.turnCard(tag); }
    void release(Button button) { game.settleAttempt(button); }
    void turnPair()
    {
        click(0);
        click(partnerOf(0));
    }
    // Card 0 is never its own answer, so the second card is the same whether it is looked up
    // before or after card 0 is turned.
    void turnMiss()
    {
        click(0);
        click(cardNotMatching(0));
    }

    QString face(int tag) const
    {
        return QStringLiteral("face %1 %2").arg(tag).arg(state.Board[tag].Face);
    }
    // Reads the slot at the time of the call, so it has to be asked while the attempt is still
    // pending.
    QString pending(const char *shows, int slot) const
    {
        return QStringLiteral("%1 %2").arg(QLatin1String(shows)).arg(state.PendingTags[slot]);
    }
};

// The building blocks of the table. Those that set up or act take the fixture to change it; those
// that tell what is shown take it const.
const auto nothing = [](TransitionTest &) {};
const auto turnOne = [](TransitionTest &t) { t.click(0); };
const auto turnPair = [](TransitionTest &t) { t.turnPair(); };
const auto turnMiss = [](TransitionTest &t) { t.turnMiss(); };
const auto rightRelease = [](TransitionTest &t) { t.release(Button::Right); };

const auto showsNothing = [](const TransitionTest &) { return QStringList(); };
const auto showsFaceOfFirst = [](const TransitionTest &t) { return QStringList { t.face(0) }; };
// The second face is shown before the count goes up; a miss shows its two faces and no panel,
// since it is not counted yet.
const auto showsPairCounted = [](const TransitionTest &t) {
    return QStringList { t.face(0), t.face(t.partnerOf(0)),
        QStringLiteral("panel 0 'Occurrences found: 1/20    '") };
};
const auto showsMiss = [](const TransitionTest &t) {
    return QStringList { t.face(0), t.face(t.cardNotMatching(0)) };
};
const auto showsMarkers = [](const TransitionTest &t) {
    return QStringList { t.pending("marker", 0), t.pending("marker", 1) };
};
// The failure is counted first, then the two cards are turned back in the order they were turned
// up.
const auto showsFailureAndBacks = [](const TransitionTest &t) {
    return QStringList { QStringLiteral("panel 1 'Failed attempts: 1'"), t.pending("back", 0),
        t.pending("back", 1) };
};

// The columns are the name, the state before, the event, the cards turned, the pairs found, the
// failed attempts, whether a pair is matched, and the calls shown. In
// PairTurnedRightReleaseSettles the release empties the attempt (0, not matched) but keeps the
// pair found (1). No row ends the game.
const Transition transitions[] = {
    { "IdleClickTurnsOne", nothing, turnOne, 1, 0, 0, false, showsFaceOfFirst },
    { "OneTurnedClickPartnerCountsPair", nothing, turnPair, 2, 1, 0, true, showsPairCounted },
    { "OneTurnedClickOtherFaceIsAMiss", nothing, turnMiss, 2, 0, 0, false, showsMiss },
    { "PairTurnedRightReleaseSettles", turnPair, rightRelease, 0, 1, 0, false, showsMarkers },
    { "MissTurnedRightReleaseCountsFailure", turnMiss, rightRelease, 0, 0, 1, false,
        showsFailureAndBacks },
    { "IdleRightReleaseDoesNothing", nothing, rightRelease, 0, 0, 0, false, showsNothing },
    { "OneTurnedRightReleaseDoesNothing", turnOne, rightRelease, 1, 0, 0, false, showsNothing },
    { "MissTurnedLeftReleaseDoesNothing", turnMiss,
        [](TransitionTest &t) { t.release(Button::Left); }, 2, 0, 0, false, showsNothing },
    { "MissTurnedMiddleReleaseDoesNothing", turnMiss,
        [](TransitionTest &t) { t.release(Button::Middle); }, 2, 0, 0, false, showsNothing },
    { "PairTurnedThirdClickDoesNothing", turnPair,
        [](TransitionTest &t) { t.click(t.cardNotMatching(0)); }, 2, 1, 0, true, showsNothing },
    { "MissTurnedThirdClickDoesNothing", turnMiss,
        [](TransitionTest &t) { t.click(t.partnerOf(0)); }, 2, 0, 0, false, showsNothing },
    { "ClickOnTurnedCardDoesNothing", turnOne, turnOne, 1, 0, 0, false, showsNothing },
    { "ClickOnFoundCardDoesNothing",
        [](TransitionTest &t) {
            // Settled as well as turned, so card 0 is a found card and no longer part of an
            // attempt.
            t.turnPair();
            t.release(Button::Right);
        },
        turnOne, 0, 1, 0, false, showsNothing },
};

TEST_P(TransitionTest, followsTheTable)
{
    const Transition &row = GetParam();
    row.before(*this);
    // Taken after the set-up, so the comparison below covers the event alone.
    const auto progressBefore = progressOf(state);
    // Known before the event, which may turn the cards it names.
    const QStringList shown = row.shows(*this);
    // Drops the calls made by the set-up, which `shown` does not list.
    display.calls.clear();
    row.event(*this);

    EXPECT_EQ(state.TurnedCount, row.turnedCount);
    EXPECT_EQ(state.PairsFound, row.pairsFound);
    EXPECT_EQ(state.FailedAttempts, row.failedAttempts);
    EXPECT_EQ(state.PairMatched, row.pairMatched);
    EXPECT_FALSE(state.GameFinished);
    // The whole list is compared, so an extra call or another order fails too.
    EXPECT_EQ(display.calls, shown);
    // The totals alone would miss a swapped pending card or a card turned up by mistake; the
    // snapshot covers the board and the slots as well.
    if (shown.isEmpty()) {
        EXPECT_TRUE(progressOf(state) == progressBefore) << "an ignored action changed the game";
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique,
// so the rows are named accordingly.
INSTANTIATE_TEST_SUITE_P(Attempts, TransitionTest, ::testing::ValuesIn(transitions),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CardGameTest, settlingShowsMarkersOrBacks)
{
    const int pairMate = partnerOf(0);
    game.turnCard(0);
    game.turnCard(pairMate);
    EXPECT_EQ(display.cards[pairMate].shows, Shows::Face);
    game.settleAttempt(Button::Right);
    EXPECT_EQ(display.cards[0].shows, Shows::FoundMarker);
    EXPECT_EQ(display.cards[pairMate].shows, Shows::FoundMarker);
    // A found card stays face up in the state, although the display now shows a marker in its
    // place.
    EXPECT_TRUE(state.Board[0].FaceUp);

    // Card 0 and its partner are up and thus skipped, so both cards picked here are face down and
    // have different faces.
    const int first = cardNotMatching(0);
    const int second = cardNotMatching(first);
    game.turnCard(first);
    game.turnCard(second);
    game.settleAttempt(Button::Right);
    EXPECT_EQ(display.cards[first].shows, Shows::Back);
    EXPECT_EQ(display.cards[second].shows, Shows::Back);
    EXPECT_FALSE(state.Board[first].FaceUp);
    EXPECT_FALSE(state.Board[second].FaceUp);
}

TEST_F(CardGameTest, completionRunsTheHandOffInOrder)
{
    // 75 ticks make 01:15, and the miss that follows makes one failed attempt; both must reach the
    // result dialog.
    for (int tick = 0; tick < 75; ++tick)
        game.advanceClock();
    game.turnCard(0);
    game.turnCard(cardNotMatching(0));
    game.settleAttempt(Button::Right);

    findPairs(19);
    ASSERT_EQ(state.PairsFound, 19);
    // Exactly two cards are still face down, so the search ends.
    const int last = [&] {
        for (int tag = 0;; ++tag)
            if (!state.Board[tag].FaceUp)
                return tag;
    }();
    game.turnCard(last);
    // The first card of the last pair is left out of the log; what follows is caused by the final
    // click alone.
    display.calls.clear();
    game.turnCard(partnerOf(last));

    // The final click shows its card and the full count and stops the clock. Then come all 40
    // faces in tag order, the processing of events, the result dialog and, last, the history
    // viewer: 46 calls in all.
    QStringList expected {
        QStringLiteral("face %1 %2").arg(partnerOf(last)).arg(state.Board[last].Face),
        QStringLiteral("panel 0 'Occurrences found: 20/20    '"),
        QStringLiteral("stop clock"),
    };
    for (int tag = 0; tag < GameState::CardCount; ++tag)
        expected << QStringLiteral("face %1 %2 later").arg(tag).arg(state.Board[tag].Face);
    expected << QStringLiteral("process events") << QStringLiteral("result dialog 1 '01:15'")
             << QStringLiteral("history viewer");
    EXPECT_EQ(display.calls, expected);

    EXPECT_TRUE(state.GameFinished);
    EXPECT_TRUE(state.PairMatched);
    // The last pair is not settled, so its two cards still count as turned.
    EXPECT_EQ(state.TurnedCount, 2);
    EXPECT_EQ(state.ElapsedText, QStringLiteral("01:15"));
    EXPECT_EQ(display.panels[2], QStringLiteral("Elapsed time: 01:15"));
}

TEST_F(CardGameTest, finishedBoardIsFrozen)
{
    findPairs(20);
    ASSERT_TRUE(state.GameFinished);
    // A copy, since `state` itself goes on being the game's own.
    const GameState finished = state;
    display.calls.clear();

    // Tries every card and every button, as any one of them could otherwise reopen the attempt
    // that is still pending.
    for (int tag = 0; tag < GameState::CardCount; ++tag)
        game.turnCard(tag);
    for (Button button : { Button::Left, Button::Right, Button::Middle })
        game.settleAttempt(button);

    EXPECT_TRUE(display.calls.isEmpty());
    EXPECT_EQ(state.PendingTags, finished.PendingTags);
    EXPECT_EQ(state.TurnedCount, 2);
    // The found pairs show their faces again too, not their markers.
    for (const auto &card : display.cards)
        EXPECT_EQ(card.shows, Shows::Face);
    EXPECT_FALSE(display.clockRunning);
}

TEST_F(CardGameTest, gameCompletedBeforeFirstTickHasNoTime)
{
    // No tick is delivered here, so the time stays empty instead of reading 00:00.
    findPairs(20);
    EXPECT_TRUE(display.result.ElapsedText.isEmpty());
    EXPECT_EQ(display.result.FailedAttempts, 0);
}

TEST_F(CardGameTest, clicksWhileTheResultDialogIsOpenDoNothing)
{
    bool dialogOpened = false;
    // Called by the display while it handles the result dialog, so these clicks arrive in the
    // middle of the final turnCard().
    display.whileResultDialogOpen = [this, &dialogOpened] {
        dialogOpened = true;
        // The snapshots are taken inside the callback, when the hand-off has already made part of
        // its calls.
        const auto progress = progressOf(state);
        const QStringList calls = display.calls;
        for (int tag = 0; tag < GameState::CardCount; ++tag)
            game.turnCard(tag);
        for (Button button : { Button::Left, Button::Right, Button::Middle })
            game.settleAttempt(button);
        EXPECT_EQ(display.calls, calls);
        EXPECT_TRUE(progressOf(state) == progress);
    };
    findPairs(20);
    // Without this, a callback that never ran would let the test pass with none of its checks
    // made.
    EXPECT_TRUE(dialogOpened);
    EXPECT_EQ(display.calls.filter(QStringLiteral("history viewer")).size(), 1);
}

TEST_F(CardGameTest, newGameFromInsideTheResultDialogLeavesAWholeFreshGame)
{
    // Not reachable from the board, but nothing may break if it were.
    display.whileResultDialogOpen = [this] { game.startNewGame(); };
    // The last turnCard() returns into a game that has been dealt anew. findPairs() then makes a
    // right release, which does nothing as no card is turned, and stops because it has counted its
    // 20 pairs.
    findPairs(20);
    EXPECT_EQ(display.calls.filter(QStringLiteral("history viewer")).size(), 1);
    // The rest of the hand-off must not mark the fresh game as finished, stop its clock or put
    // faces back on its board.
    EXPECT_FALSE(state.GameFinished);
    EXPECT_EQ(state.PairsFound, 0);
    EXPECT_EQ(state.TurnedCount, 0);
    EXPECT_TRUE(display.clockRunning);
    for (const auto &card : display.cards)
        EXPECT_EQ(card.shows, Shows::Back);
}

TEST_F(CardGameTest, newGameAbandonsTheGameUnderWay)
{
    // Leaves something of each kind to clear: found pairs, one card turned and five seconds on the
    // clock.
    findPairs(3);
    game.turnCard(cardNotMatching(0));
    for (int tick = 0; tick < 5; ++tick)
        game.advanceClock();
    const auto oldFaces = faces();

    game.startNewGame();

    EXPECT_EQ(state.PairsFound, 0);
    EXPECT_EQ(state.TurnedCount, 0);
    EXPECT_FALSE(state.PairMatched);
    EXPECT_FALSE(state.GameFinished);
    EXPECT_TRUE(state.ElapsedText.isEmpty());
    EXPECT_EQ(state.Minutes, 0);
    EXPECT_EQ(state.Seconds, 0);
    for (int tag = 0; tag < GameState::CardCount; ++tag) {
        EXPECT_FALSE(state.Board[tag].FaceUp);
        EXPECT_EQ(display.cards[tag].shows, Shows::Back);
    }
    // The fixture's seeds are the same in every run, so this cannot fail now and then by chance.
    EXPECT_NE(faces(), oldFaces) << "the new game repeats the deal";
}

struct ClockCase
{
    // Ticks delivered from the start of the game, one for each second.
    int ticks;
    const char *text;
};

void PrintTo(const ClockCase &row, std::ostream *out)
{
    *out << row.ticks << " ticks";
}

class ClockTest : public CardGameTest, public ::testing::WithParamInterface<ClockCase>
{
};

TEST_P(ClockTest, formatsMinutesAndSeconds)
{
    // Ticks one by one, so that each carry from seconds to minutes is passed through, not computed
    // at the end.
    for (int tick = 0; tick < GetParam().ticks; ++tick)
        game.advanceClock();
    EXPECT_EQ(state.ElapsedText, QString::fromLatin1(GetParam().text));
    EXPECT_EQ(
        display.panels[2], QStringLiteral("Elapsed time: ") + QString::fromLatin1(GetParam().text));
    EXPECT_LT(state.Seconds, 60);
}

// The cases lie on both sides of a carry (59 and 60) and of a growing number of minutes (5999 and
// 6000). The minutes have no upper limit of two digits and do not turn into hours: 60061 = 1001 *
// 60 + 1 reads 1001:01.
INSTANTIATE_TEST_SUITE_P(Ticks, ClockTest,
    ::testing::Values(ClockCase { 1, "00:01" }, ClockCase { 59, "00:59" },
        ClockCase { 60, "01:00" }, ClockCase { 599, "09:59" }, ClockCase { 600, "10:00" },
        ClockCase { 5999, "99:59" }, ClockCase { 6000, "100:00" }, ClockCase { 60061, "1001:01" }));

TEST(Deal, everyArrangementIsEquallyLikely)
{
    // Over many deals each face should land on a given position about equally often, and two
    // given positions should share a face about one time in 39.
    constexpr int Deals = 20000;
    // The seeds count up from 1, so the statistics below come out the same in every run.
    std::uint64_t seed = 1;
    RandomSource random([&seed] { return seed++; });
    GameState state;
    state.HighestCardTag = HighestTag;
    RecordingDisplay display;
    display.logCalls = false;
    CardGame game(state, display, random);

    std::array<int, GameState::PairCount> faceAtFirstCard {};
    int firstTwoShareAFace = 0;
    for (int deal = 0; deal < Deals; ++deal) {
        game.startNewGame();
        ++faceAtFirstCard[state.Board[0].Face];
        // The two positions compared are the first and the last card. Whatever face lies on the
        // first, its partner has 39 places to be on, hence the one in 39.
        firstTwoShareAFace += state.Board[0].Face == state.Board[39].Face;
    }

    // 20000 deals over 20 faces give 1000 each. The sum adds up the squared distance from that,
    // divided by 1000: a face dealt 1030 times adds 0.9.
    const double expectedPerFace = Deals / 20.0;
    double chiSquare = 0;
    for (int count : faceAtFirstCard)
        chiSquare += (count - expectedPerFace) * (count - expectedPerFace) / expectedPerFace;
    EXPECT_LT(chiSquare, 45.3) << "19 degrees of freedom, p = 0.001";
    // About 513 deals are expected, with a spread of about 22.6, so five spreads allow roughly 400
    // to 626.
    EXPECT_NEAR(firstTwoShareAFace, Deals / 39.0, 5 * std::sqrt(Deals / 39.0));
}

TEST(Deal, gamesStartedAtOnceStillDiffer)
{
    // Built without a function to read from, unlike the other sources here, so this test covers
    // the default seeding. Two fair deals would agree by chance only once in about 40! / 2^20
    // boards.
    RandomSource random;
    GameState state;
    state.HighestCardTag = HighestTag;
    RecordingDisplay display;
    CardGame game(state, display, random);

    game.startNewGame();
    const auto first = state.Board;
    game.startNewGame();
    EXPECT_NE(state.Board, first);
}

TEST(Deal, fixedSeedGivesTheSameBoard)
{
    // A change to the deal or to the seeding shows here first: this is the board the seed 2024
    // has always given, and gives whichever compiler and standard library built the game.
    RandomSource random([] { return 2024u; });
    GameState state;
    state.HighestCardTag = HighestTag;
    RecordingDisplay display;
    CardGame game(state, display, random);
    game.startNewGame();

    std::array<std::int32_t, GameState::CardCount> faces {};
    for (int tag = 0; tag < GameState::CardCount; ++tag)
        faces[tag] = state.Board[tag].Face;
    // clang-format off
    const std::array<std::int32_t, GameState::CardCount> expected {
        5, 16, 15, 13, 4, 12, 0, 12,
        11, 8, 0, 18, 6, 19, 8, 3,
        9, 17, 16, 10, 18, 2, 19, 15,
        6, 14, 14, 11, 2, 3, 17, 10,
        7, 5, 9, 7, 1, 4, 1, 13,
    };
    // clang-format on
    EXPECT_EQ(faces, expected);
}

TEST(Deal, endsWhenTheBoardCannotHoldEveryFace)
{
    // More faces than pairs of places, or a highest position past the board, must neither hang
    // the deal nor reach outside the board: the board takes as many pairs as it holds.
    for (const auto &[faces, highestTag] : { std::pair { 21, HighestTag }, std::pair { 20, 45 } }) {
        // The first case has a face too many for the 40 places; the second has the right number of
        // faces but tags that run on to 45.
        RandomSource random([] { return 3u; });
        GameState state;
        state.HighestCardTag = highestTag;
        RecordingDisplay display;
        // The number of faces the display has pictures for, which the deal asks it about.
        display.faces = faces;
        CardGame game(state, display, random);
        game.startNewGame();
        std::map<int, int> dealt;
        for (const CardSlot &slot : state.Board)
            ++dealt[slot.Face];
        // Twenty faces, each below 20 and dealt twice, fill the board. With 21 faces on offer,
        // face 20 is therefore the one left out.
        EXPECT_EQ(dealt.size(), std::size_t(GameState::PairCount));
        for (const auto &[face, count] : dealt) {
            EXPECT_TRUE(face >= 0 && face < GameState::PairCount) << face;
            EXPECT_EQ(count, 2) << face;
        }
    }
}

TEST(Deal, dealsOnlyTheFacesThereArePicturesFor)
{
    // A face without a picture could never be shown: with 19 pictures, faces 0 to 18 lie on two
    // places each and two places stay without a face.
    constexpr int Pictures = GameState::PairCount - 1;
    RandomSource random([] { return 5u; });
    GameState state;
    state.HighestCardTag = HighestTag;
    RecordingDisplay display;
    display.faces = Pictures;
    CardGame game(state, display, random);
    game.startNewGame();
    std::map<int, int> dealt;
    for (const CardSlot &slot : state.Board)
        ++dealt[slot.Face];
    // 19 faces on two places each take 38 of the 40, and the other two hold NoFace. Comparing the
    // whole map also rules out any further face.
    std::map<int, int> expected { { GameState::NoFace, 2 } };
    for (int face = 0; face < Pictures; ++face)
        expected[face] = 2;
    EXPECT_EQ(dealt, expected);
}

// Two digits are the least, not the most: 7 is padded to 07, while 123 is kept whole.
TEST(StatusTexts, clockTextPadsMinutesAndSeconds)
{
    EXPECT_EQ(StatusTexts::clockText(0, 0), QStringLiteral("00:00"));
    EXPECT_EQ(StatusTexts::clockText(7, 3), QStringLiteral("07:03"));
    EXPECT_EQ(StatusTexts::clockText(123, 45), QStringLiteral("123:45"));
}

} // namespace
