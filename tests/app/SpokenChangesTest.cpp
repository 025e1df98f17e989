/*
 * Checks the sentences SpokenChanges builds by comparing two game states, one from before an
 * action and one from after. No game rules run here: dealt() lays out a small known board, turn()
 * puts a card face up, and each case sets the remaining fields by hand to the state an action
 * would leave. The expected words sit in the data table, tied to the states by a stage number.
 */
#include "app/SpokenChanges.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The position is the face number used on the board, so reordering the names changes every
// expected sentence.
const QStringList FaceNames { u"red apple"_s, u"grapes"_s, u"carrot"_s };

// A game with cards 0 and 9 showing the apple, 1 and 10 the grapes, 2 and 17 the carrot; the
// rest of the board holds no face the cases turn.
GameState dealt()
{
    // Each slot is overwritten, so the cases do not depend on what a new GameState holds on its
    // board.
    GameState game;
    for (CardSlot &slot : game.Board)
        slot = CardSlot { GameState::NoFace, false };
    for (const auto &[tag, face] :
        { std::pair { 0, 0 }, { 9, 0 }, { 1, 1 }, { 10, 1 }, { 2, 2 }, { 17, 2 } })
        game.Board[tag].Face = face;
    game.PendingTags = { GameState::NoCard, GameState::NoCard };
    return game;
}

void turn(GameState &game, int tag)
{
    // Room is for two cards, so TurnedCount must be 0 or 1 on entry. Whether the two match is not
    // looked at; the caller sets PairMatched and the counts.
    game.Board[tag].FaceUp = true;
    game.PendingTags[game.TurnedCount++] = tag;
}

} // namespace

// The words a screen reader hears for each change an action makes, from the game before and
// after it.
class SpokenChangesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesCardsByPlaceAndWhatTheyShow()
    {
        QCOMPARE(SpokenChanges::faceDownName(0), u"row 1, column 1, face down"_s);
        // Tags count along rows of eight from 0: 11 is one full row and 3 more, hence row 2,
        // column 4, and 39 gives row 5, column 8.
        QCOMPARE(SpokenChanges::turnedName(11, u"grapes"_s), u"row 2, column 4, grapes"_s);
        QCOMPARE(SpokenChanges::foundName(39, u"carrot"_s), u"row 5, column 8, carrot, found"_s);
    }

    void wordsEachChange_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("words");
        QTest::newRow("the first card turned") << 0 << u"row 1, column 1, red apple"_s;
        QTest::newRow("a second card of another face") << 1 << u"row 1, column 3, carrot"_s;
        QTest::newRow("the second card of a pair")
            << 2 << u"row 2, column 2, red apple: a pair. Occurrences found: 1/20"_s;
        QTest::newRow("a pair settled")
            << 3 << u"Found: red apple at row 1, column 1 and row 2, column 2"_s;
        QTest::newRow("a miss settled")
            << 4
            << u"Face down again: row 1, column 2, grapes; row 1, column 3, carrot. Failed attempts: 1"_s;
        QTest::newRow("the last pair, which ends the game")
            << 5 << u"row 3, column 2, carrot: a pair. Occurrences found: 20/20"_s;
        QTest::newRow("an action the rules ignore") << 6 << QString();
    }
    void wordsEachChange()
    {
        QFETCH(int, stage);
        QFETCH(QString, words);
        GameState before = dealt();
        GameState after = before;
        switch (stage) {
        case 0:
            turn(after, 0);
            break;
        // The first card is turned before the copy, so only the second differs between the states
        // and only it is spoken.
        case 1:
            turn(before, 0);
            after = before;
            turn(after, 2);
            break;
        case 2:
            turn(before, 0);
            after = before;
            turn(after, 9);
            after.PairMatched = true;
            after.PairsFound = 1;
            break;
        // The cards stay face up, which sets this apart from a miss. The pending tags are already
        // cleared in the later state, so the two places can only come from the earlier one.
        case 3:
            turn(before, 0);
            turn(before, 9);
            before.PairMatched = true;
            before.PairsFound = after.PairsFound = 1;
            after = before;
            after.TurnedCount = 0;
            after.PendingTags = { GameState::NoCard, GameState::NoCard };
            after.PairMatched = false;
            break;
        case 4:
            turn(before, 1);
            turn(before, 2);
            after = before;
            after.Board[1].FaceUp = after.Board[2].FaceUp = false;
            after.TurnedCount = 0;
            after.PendingTags = { GameState::NoCard, GameState::NoCard };
            after.FailedAttempts = 1;
            break;
        case 5:
            // Sets 19 pairs as found though the board shows none of them, so the 20/20 has to come
            // from PairsFound and not from counting cards.
            before.PairsFound = GameState::PairCount - 1;
            turn(before, 2);
            after = before;
            turn(after, 17);
            after.PairMatched = after.GameFinished = true;
            after.PairsFound = GameState::PairCount;
            break;
        // Two cards that do not match are up and nothing changes, so there must be nothing to say.
        case 6:
            turn(before, 0);
            turn(before, 1);
            after = before;
            break;
        }
        QCOMPARE(SpokenChanges::ofAction(before, after, FaceNames), words);
    }

    void wordsANewGame()
    {
        QCOMPARE(SpokenChanges::ofNewGame(dealt()),
            u"New game. Occurrences found: 0/20. Failed attempts: 0"_s);
    }
};

// Only strings and plain states are involved, so the test runs without a GUI application or a
// display.
QTEST_GUILESS_MAIN(SpokenChangesTest)
#include "SpokenChangesTest.moc"
