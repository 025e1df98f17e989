#pragma once

#include "music/CommandPlayer.h"

#include <QString>

#include <memory>

class MidiBackend;

// Carries out the command texts of the Windows multimedia command-string set that the song
// logic sends (PlayerCommand), and nothing else. A command that fails has no effect.
class MciPlayer : public CommandPlayer
{
public:
    enum Error
    {
        Success = 0,
        UnrecognizedCommand = 261, // unknown or malformed text
        InvalidDeviceName = 263, // nothing is open under the alias
        // The open command's answers for a file that is no song (music/CommandPlayer.h).
        FileCannotBeOpened = PlayerError::FileCannotBeOpened,
        NotAMidiFile = PlayerError::NotAMidiFile,
        EmptyFile = PlayerError::EmptyFile,
        FileTooLarge = PlayerError::FileTooLarge,
        AliasInUse = 289, // "open" while the alias is taken
    };

    // Plays through a FluidSynthPlayer that starts loading its instruments in the background.
    MciPlayer();
    // Plays through backend, which must outlive the player.
    explicit MciPlayer(MidiBackend &backend);
    ~MciPlayer() override;

    MciPlayer(const MciPlayer &) = delete;
    MciPlayer &operator=(const MciPlayer &) = delete;

    int sendCommand(const QString &command) override;

private:
    int open(const QString &path);
    int play();
    int stop();
    int close();

    std::unique_ptr<MidiBackend> m_ownBackend;
    MidiBackend &m_backend;
    bool m_isOpen = false;
};
