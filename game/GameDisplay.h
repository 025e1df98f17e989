#pragma once

#include <QString>

struct FinishedGame;

// How the card game reaches the screen. The main window implements it; tests implement it
// with a recorder.
class GameDisplay
{
public:
    virtual ~GameDisplay() = default;

    enum class Repaint
    {
        Now,
        Later
    };

    virtual void showBack(int tag) = 0;
    virtual void showFace(int tag, int face, Repaint repaint = Repaint::Now) = 0;
    virtual void showFoundMarker(int tag) = 0;
    virtual void setStatusText(int panel, const QString &text) = 0;
    virtual void stopClock() = 0;
    virtual void startClock() = 0;

    // The number of face pictures available to the deal.
    virtual int faceCount() const = 0;

    // The completion hand-off, called in this order once the last pair is turned.
    virtual void processPendingEvents() = 0;
    virtual void showResultDialog(const FinishedGame &game) = 0; // returns when it closes
    virtual void showHistoryViewer() = 0; // returns when it closes
};
