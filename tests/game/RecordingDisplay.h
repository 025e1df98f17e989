/*
 * Stands in for the real board in tests: each override that changes the picture or the clock first
 * updates a public field, then adds a line of text to one shared list through log(). Tests read
 * the fields for the final state and the list for the order. Nothing is drawn and no event loop
 * runs, so calls return at once unless a test's callback does work.
 */
#pragma once

#include "game/FinishedGame.h"
#include "game/GameDisplay.h"
#include "game/GameState.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// A display that remembers what every card shows and logs every call, so tests can check both
// the picture on the board and the order of the calls.
class RecordingDisplay : public GameDisplay
{
public:
    enum class Shows
    {
        Nothing,
        Back,
        Face,
        FoundMarker
    };

    struct Card
    {
        Shows shows = Shows::Nothing;
        // Stays -1 unless shows is Face, so a stale face never outlives a turn back.
        int face = -1;
    };

    // Indexed by tag, which must lie in 0 to CardCount - 1.
    std::array<Card, GameState::CardCount> cards {};
    std::array<QString, 3> panels {};
    bool clockRunning = false;
    FinishedGame result;
    QStringList calls;
    // When false, calls stops growing but the fields above still follow the display.
    bool logCalls = true;
    int faces = GameState::PairCount;

    // Runs inside showResultDialog, as the player would act while the dialog is open.
    std::function<void()> whileResultDialogOpen;

    void showBack(int tag) override
    {
        cards[tag] = { Shows::Back, -1 };
        log(QStringLiteral("back %1").arg(tag));
    }
    void showFace(int tag, int face, Repaint repaint) override
    {
        cards[tag] = { Shows::Face, face };
        // Tag 5 with face 2 logs "face 5 2" for Repaint::Now and "face 5 2 later" otherwise.
        log(QStringLiteral("face %1 %2%3")
                .arg(tag)
                .arg(face)
                .arg(repaint == Repaint::Now ? QString() : QStringLiteral(" later")));
    }
    void showFoundMarker(int tag) override
    {
        cards[tag] = { Shows::FoundMarker, -1 };
        log(QStringLiteral("marker %1").arg(tag));
    }
    void setStatusText(int panel, const QString &text) override
    {
        panels.at(panel) = text;
        log(QStringLiteral("panel %1 '%2'").arg(panel).arg(text));
    }
    void stopClock() override
    {
        clockRunning = false;
        log(QStringLiteral("stop clock"));
    }
    void startClock() override
    {
        clockRunning = true;
        log(QStringLiteral("start clock"));
    }
    int faceCount() const override { return faces; }
    void processPendingEvents() override { log(QStringLiteral("process events")); }
    void showResultDialog(const FinishedGame &game) override
    {
        // Stored and logged before the callback, so whatever the callback triggers is logged after
        // the dialog's own entry.
        result = game;
        log(QStringLiteral("result dialog %1 '%2'").arg(game.FailedAttempts).arg(game.ElapsedText));
        if (whileResultDialogOpen)
            whileResultDialogOpen();
    }
    void showHistoryViewer() override { log(QStringLiteral("history viewer")); }

private:
    void log(const QString &call)
    {
        if (logCalls)
            calls << call;
    }
};
