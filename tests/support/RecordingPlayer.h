#pragma once

#include "music/CommandPlayer.h"

#include <QStringList>

// Remembers every command text in order; optionally hands it on to a real player.
class RecordingPlayer : public CommandPlayer
{
public:
    explicit RecordingPlayer(CommandPlayer *next = nullptr)
        : m_next(next)
    { }

    int sendCommand(const QString &command) override
    {
        commands.append(command);
        const int result = m_next ? m_next->sendCommand(command) : failWith;
        results.append(result);
        return result;
    }

    QStringList commands;
    QList<int> results;
    int failWith = 0; // what to answer without a next player

private:
    CommandPlayer *m_next;
};
