#pragma once

#include <QString>

// Where the song logic sends its player command texts ("stop midi", "open ... alias midi",
// ...). The real implementation is MciPlayer; tests record the texts.
class CommandPlayer
{
public:
    virtual ~CommandPlayer() = default;

    // Carries out one command text; 0 on success, otherwise an error code. A failed command
    // has no effect.
    virtual int sendCommand(const QString &command) = 0;
};
