#include "MciPlayer.h"

#include "FluidSynthPlayer.h"
#include "MciCommandText.h"
#include "MidiBackend.h"

namespace {

const QString Alias = QString::fromLatin1(MciPlayer::Alias);
const QString OpenWord = QStringLiteral("open");
const QString TypeWord = QStringLiteral("type");
const QString DeviceType = QStringLiteral("mpegvideo");
const QString AliasWord = QStringLiteral("alias");
const QString PlayWord = QStringLiteral("play");
const QString RepeatWord = QStringLiteral("repeat");
const QString StopWord = QStringLiteral("stop");
const QString CloseWord = QStringLiteral("close");

// open <path> type mpegvideo alias midi
constexpr qsizetype PathIndex = 1;

bool isOpenCommand(const QStringList &words)
{
    const QStringList tail { TypeWord, DeviceType, AliasWord, Alias };
    return words.size() == PathIndex + 1 + tail.size() && words.first() == OpenWord
        && words.mid(PathIndex + 1) == tail;
}

bool isCommand(const QStringList &words, const QStringList &expected)
{
    return words == expected;
}

} // namespace

MciPlayer::MciPlayer()
    : m_ownBackend(std::make_unique<FluidSynthPlayer>())
    , m_backend(*m_ownBackend)
{ }

MciPlayer::MciPlayer(MidiBackend &backend)
    : m_backend(backend)
{ }

MciPlayer::~MciPlayer() = default;

int MciPlayer::sendCommand(const QString &command)
{
    const std::optional<QStringList> words = MciCommandText::split(command);
    if (!words) {
        return UnrecognizedCommand;
    }
    if (isOpenCommand(*words)) {
        return open(words->at(PathIndex));
    }
    if (isCommand(*words, { PlayWord, Alias, RepeatWord })) {
        return play();
    }
    if (isCommand(*words, { StopWord, Alias })) {
        return stop();
    }
    if (isCommand(*words, { CloseWord, Alias })) {
        return close();
    }
    return UnrecognizedCommand;
}

int MciPlayer::open(const QString &path)
{
    if (m_isOpen) {
        return AliasInUse;
    }
    if (!m_backend.open(path)) {
        return FileCannotBeOpened;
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
