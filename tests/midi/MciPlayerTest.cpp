#include "midi/MciPlayer.h"
#include "midi/MidiBackend.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FakeBackend : public MidiBackend
{
public:
    bool open(const QString &path) override
    {
        calls.append(QStringLiteral("open ") + path);
        return openSucceeds;
    }
    void playLooped() override { calls.append(QStringLiteral("play")); }
    void stop() override { calls.append(QStringLiteral("stop")); }
    void close() override { calls.append(QStringLiteral("close")); }

    QStringList calls;
    bool openSucceeds = true;
};

struct Step
{
    QString command;
    int result;
    QStringList backendCalls; // made by this step
};

struct Scenario
{
    const char *name;
    bool openSucceeds;
    std::vector<Step> steps;
};

const QString OpenSong = QStringLiteral("open \"/s/song.mid\" type mpegvideo alias midi");

const std::vector<Scenario> Scenarios {
    { "first start: stop and close fail, open and play work", true,
        { { "stop midi", MciPlayer::InvalidDeviceName, {} },
            { "close midi", MciPlayer::InvalidDeviceName, {} },
            { OpenSong, MciPlayer::Success, { "open /s/song.mid" } },
            { "play midi repeat", MciPlayer::Success, { "play" } } } },
    { "second song: the first stops and closes before the second opens", true,
        { { OpenSong, MciPlayer::Success, { "open /s/song.mid" } },
            { "play midi repeat", MciPlayer::Success, { "play" } },
            { "stop midi", MciPlayer::Success, { "stop" } },
            { "close midi", MciPlayer::Success, { "close" } },
            { "open \"/s/two.mid\" type mpegvideo alias midi", MciPlayer::Success,
                { "open /s/two.mid" } },
            { "play midi repeat", MciPlayer::Success, { "play" } } } },
    { "a second open while the alias is taken fails without effect", true,
        { { OpenSong, MciPlayer::Success, { "open /s/song.mid" } },
            { "open \"/s/two.mid\" type mpegvideo alias midi", MciPlayer::AliasInUse, {} },
            { "play midi repeat", MciPlayer::Success, { "play" } } } },
    { "a file the backend refuses leaves nothing open", false,
        { { OpenSong, MciPlayer::FileCannotBeOpened, { "open /s/song.mid" } },
            { "play midi repeat", MciPlayer::InvalidDeviceName, {} },
            { "stop midi", MciPlayer::InvalidDeviceName, {} },
            { "close midi", MciPlayer::InvalidDeviceName, {} } } },
    { "stop and close twice: the second close fails", true,
        { { OpenSong, MciPlayer::Success, { "open /s/song.mid" } },
            { "stop midi", MciPlayer::Success, { "stop" } },
            { "stop midi", MciPlayer::Success, { "stop" } },
            { "close midi", MciPlayer::Success, { "close" } },
            { "close midi", MciPlayer::InvalidDeviceName, {} },
            { "stop midi", MciPlayer::InvalidDeviceName, {} } } },
    { "a name full of command words is one path", true,
        { { "open \"/s/a type x alias y.mid\" type mpegvideo alias midi", MciPlayer::Success,
            { "open /s/a type x alias y.mid" } } } },
    { "the same name unquoted adds words and is refused", true,
        { { "open /s/a type x alias y.mid type mpegvideo alias midi",
            MciPlayer::UnrecognizedCommand, {} } } },
    { "unknown and malformed commands fail without effect", true,
        { { OpenSong, MciPlayer::Success, { "open /s/song.mid" } },
            { "", MciPlayer::UnrecognizedCommand, {} },
            { "play midi", MciPlayer::UnrecognizedCommand, {} },
            { "pause midi", MciPlayer::UnrecognizedCommand, {} },
            { "STOP MIDI", MciPlayer::UnrecognizedCommand, {} },
            { "stop other", MciPlayer::UnrecognizedCommand, {} },
            { "stop midi now", MciPlayer::UnrecognizedCommand, {} },
            { "close  midi", MciPlayer::UnrecognizedCommand, {} },
            { "open \"/s/x.mid\" type mpegvideo alias other", MciPlayer::UnrecognizedCommand, {} },
            { "open \"/s/x.mid\" type sequencer alias midi", MciPlayer::UnrecognizedCommand, {} },
            { "open \"/s/x.mid\" type mpegvideo alias midi wait", MciPlayer::UnrecognizedCommand,
                {} },
            { "open \"/s/x.mid type mpegvideo alias midi", MciPlayer::UnrecognizedCommand, {} },
            { "play midi repeat", MciPlayer::Success, { "play" } } } },
};

TEST(MciPlayer, CarriesOutEachCommandOrFailsWithoutEffect)
{
    for (const Scenario &scenario : Scenarios) {
        SCOPED_TRACE(scenario.name);
        FakeBackend backend;
        backend.openSucceeds = scenario.openSucceeds;
        MciPlayer player(backend);
        for (const Step &step : scenario.steps) {
            backend.calls.clear();
            EXPECT_EQ(player.sendCommand(step.command), step.result) << step.command.toStdString();
            EXPECT_EQ(backend.calls, step.backendCalls) << step.command.toStdString();
        }
    }
}

} // namespace
