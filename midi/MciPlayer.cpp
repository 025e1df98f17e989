/*
 * Splits a command text into words, matches them against the PlayerCommand forms and passes the
 * command on to the backend, answering with an error number. m_isOpen stands for the one alias: a
 * successful open sets it and close clears it. Play, stop and close are refused without it, so
 * they reach the backend only while a song is open.
 */
#include "MciPlayer.h"

#include "FluidSynthPlayer.h"
#include "MidiBackend.h"
#include "platform/MciCommandText.h"

namespace {

bool isOpenCommand(const QStringList &words)
{
    // The size is compared first, so that first() is not called on an empty list and sendCommand()
    // finds a word at the path's index.
    return words.size() == PlayerCommand::OpenPathIndex + 1 + PlayerCommand::OpenTail.size()
        && words.first() == PlayerCommand::OpenWord
        && words.mid(PlayerCommand::OpenPathIndex + 1) == PlayerCommand::OpenTail;
}

int openError(SongFile::Problem problem)
{
    switch (problem) {
    case SongFile::Problem::None:
        return MciPlayer::Success;
    case SongFile::Problem::Empty:
        return MciPlayer::EmptyFile;
    case SongFile::Problem::TooLarge:
        return MciPlayer::FileTooLarge;
    case SongFile::Problem::NotMidi:
        return MciPlayer::NotAMidiFile;
    case SongFile::Problem::CannotBeRead:
        break;
    }
    return MciPlayer::FileCannotBeOpened;
}

} // namespace

// m_backend refers to what m_ownBackend holds, so m_ownBackend must stay declared before it in the
// class.
MciPlayer::MciPlayer()
    : m_ownBackend(std::make_unique<FluidSynthPlayer>())
    , m_backend(*m_ownBackend)
{ }

MciPlayer::MciPlayer(MidiBackend &backend)
    : m_backend(backend)
{ }

// Defined here, where MidiBackend is a complete type, as the unique_ptr needs to delete it.
MciPlayer::~MciPlayer() = default;

int MciPlayer::sendCommand(const QString &command)
{
    const std::optional<QStringList> words = MciCommandText::split(command);
    if (!words) {
        return UnrecognizedCommand;
    }
    if (isOpenCommand(*words)) {
        return open(words->at(PlayerCommand::OpenPathIndex));
    }
    if (*words == PlayerCommand::Play) {
        return play();
    }
    if (*words == PlayerCommand::Stop) {
        return stop();
    }
    if (*words == PlayerCommand::Close) {
        return close();
    }
    return UnrecognizedCommand;
}

int MciPlayer::open(const QString &path)
{
    if (m_isOpen) {
        return AliasInUse;
    }
    const SongFile::Check check = m_backend.open(path);
    if (!check) {
        return openError(check.problem);
    }
    m_isOpen = true;
    return Success;
}

int MciPlayer::play()
{
    if (!m_isOpen) {
        return InvalidDeviceName;
    }
    m_backend.playLooped();
    return Success;
}

int MciPlayer::stop()
{
    if (!m_isOpen) {
        return InvalidDeviceName;
    }
    m_backend.stop();
    return Success;
}

int MciPlayer::close()
{
    if (!m_isOpen) {
        return InvalidDeviceName;
    }
    m_backend.close();
    m_isOpen = false;
    return Success;
}
