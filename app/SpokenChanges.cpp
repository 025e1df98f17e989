/*
 * Builds the sentences for a screen reader by comparing two snapshots of the game. The helpers for
 * a turned card and a settled attempt return an empty string when they find no such change;
 * ofAction adds the counts that differ, drops the empties and joins the rest. Nothing is stored
 * between calls, so the caller must keep the earlier state.
 */
#include "SpokenChanges.h"

#include "game/StatusTexts.h"

namespace {

constexpr int Columns = 8;

constexpr auto FaceDownText = "face down";
constexpr auto FoundSuffix = ", found";
constexpr auto PairText = ": a pair";
constexpr auto FoundText = "Found: %1 at %2 and %3";
constexpr auto TurnedBackText = "Face down again: %1; %2";
constexpr auto NewGameText = "New game";
constexpr auto SentenceBreak = ". ";

QString place(int tag)
{
    // Tags run row by row from 0, so tag 10 is row 2, column 3.
    return QStringLiteral("row %1, column %2").arg(tag / Columns + 1).arg(tag % Columns + 1);
}

QString faceOf(const GameState &game, int tag, const QStringList &faceNames)
{
    // value() gives an empty name for a face number outside the list.
    return faceNames.value(game.Board.at(tag).Face);
}

// The status line's count texts, without the room the pair count's panel keeps after it.
QString pairsCount(const GameState &game)
{
    return StatusTexts::pairsFound(game.PairsFound).trimmed();
}

QString failedCount(const GameState &game)
{
    return StatusTexts::failedAttempts(game.FailedAttempts);
}

QString turnedCard(const GameState &before, const GameState &after, const QStringList &faceNames)
{
    for (int tag = 0; tag < GameState::CardCount; ++tag) {
        if (before.Board[tag].FaceUp || !after.Board[tag].FaceUp)
            continue;
        QString words = SpokenChanges::turnedName(tag, faceOf(after, tag, faceNames));
        // The pair is recognised by the count rising in the same action that turned the card.
        if (after.PairsFound > before.PairsFound)
            words += QLatin1String(PairText);
        return words;
    }
    return QString();
}

QString settledAttempt(
    const GameState &before, const GameState &after, const QStringList &faceNames)
{
    if (before.TurnedCount != 2 || after.TurnedCount != 0)
        return QString();
    // The tags, the match flag and the faces all come from the state before, where the attempt was
    // still open.
    const auto [first, second] = before.PendingTags;
    if (before.PairMatched) {
        return QString::fromLatin1(FoundText).arg(
            faceOf(before, first, faceNames), place(first), place(second));
    }
    return QString::fromLatin1(TurnedBackText)
        .arg(SpokenChanges::turnedName(first, faceOf(before, first, faceNames)),
            SpokenChanges::turnedName(second, faceOf(before, second, faceNames)));
}

} // namespace

namespace SpokenChanges {

QString faceDownName(int tag)
{
    return turnedName(tag, QString::fromLatin1(FaceDownText));
}

QString turnedName(int tag, const QString &face)
{
    return place(tag) + QStringLiteral(", ") + face;
}

QString foundName(int tag, const QString &face)
{
    return turnedName(tag, face) + QLatin1String(FoundSuffix);
}

QString ofAction(const GameState &before, const GameState &after, const QStringList &faceNames)
{
    QStringList sentences { turnedCard(before, after, faceNames),
        settledAttempt(before, after, faceNames) };
    if (after.PairsFound != before.PairsFound)
        sentences << pairsCount(after);
    if (after.FailedAttempts != before.FailedAttempts)
        sentences << failedCount(after);
    // An empty entry left in would put a stray separator into the announcement.
    sentences.removeAll(QString());
    return sentences.join(QLatin1String(SentenceBreak));
}

QString ofNewGame(const GameState &game)
{
    // There is no earlier game to compare with, so both counts are said even when they are zero.
    return QStringList { QString::fromLatin1(NewGameText), pairsCount(game), failedCount(game) }
        .join(QLatin1String(SentenceBreak));
}

} // namespace SpokenChanges
