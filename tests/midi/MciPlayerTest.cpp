/*
 * Feeds an MciPlayer scripted command strings and checks, after each one, both the answer it gives
 * and the calls it made on its backend. The backend here only records, so nothing is played and no
 * file is read. A table of scenarios holds the commands and one test walks through it. Steps build
 * on what earlier steps of their scenario left open, so their order matters, while scenarios share
 * nothing.
 */
#include "midi/MciPlayer.h"
#include "midi/MidiBackend.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

class FakeBackend : public MidiBackend
{
public:
    SongFile::Check open(const QString &path) override
    {
        // Recorded before the outcome is chosen, so a refused file still shows up as an attempt:
        // the refusal scenario expects this call together with FileCannotBeOpened.
        calls.append(QStringLiteral("open ") + path);
        return { openSucceeds ? SongFile::Problem::None : SongFile::Problem::CannotBeRead };
    }
    void playLooped() override { calls.append(QStringLiteral("play")); }
    void stop() override { calls.append(QStringLiteral("stop")); }
    void close() override { calls.append(QStringLiteral("close")); }

    QStringList calls;
    // Holds for every open of a scenario; the test sets it before the first command is sent.
    bool openSucceeds = true;
};

struct Step
{
    QString command;
    int result;
    // Compared whole, so order and number count; an empty list demands that the backend is left
    // alone.
    QStringList backendCalls; // made by this step
};

struct Scenario
{
    const char *name;
    bool openSucceeds;
    std::vector<Step> steps;
};

const QString OpenSong = QStringLiteral("open \"/s/song.mid\" type mpegvideo alias midi");

// What the steps track is whether the alias midi is taken: a successful open takes it, close frees
// it, stop does not. Hence a second stop succeeds, but a stop after close gives InvalidDeviceName.
// Matching is strict: upper case, a doubled space or a trailing word is refused. Where a scenario
// ends with play after failures, that play shows the first song is still open.
const std::vector<Scenario> Scenarios {
    { "first start: stop and close fail, open and play work", true,
        { { u"stop midi"_s, MciPlayer::InvalidDeviceName, {} },
            { u"close midi"_s, MciPlayer::InvalidDeviceName, {} },
            { OpenSong, MciPlayer::Success, { u"open /s/song.mid"_s } },
            { u"play midi repeat"_s, MciPlayer::Success, { u"play"_s } } } },
    { "second song: the first stops and closes before the second opens", true,
        { { OpenSong, MciPlayer::Success, { u"open /s/song.mid"_s } },
            { u"play midi repeat"_s, MciPlayer::Success, { u"play"_s } },
            { u"stop midi"_s, MciPlayer::Success, { u"stop"_s } },
            { u"close midi"_s, MciPlayer::Success, { u"close"_s } },
            { u"open \"/s/two.mid\" type mpegvideo alias midi"_s, MciPlayer::Success,
                { u"open /s/two.mid"_s } },
            { u"play midi repeat"_s, MciPlayer::Success, { u"play"_s } } } },
    { "a second open while the alias is taken fails without effect", true,
        { { OpenSong, MciPlayer::Success, { u"open /s/song.mid"_s } },
            { u"open \"/s/two.mid\" type mpegvideo alias midi"_s, MciPlayer::AliasInUse, {} },
            { u"play midi repeat"_s, MciPlayer::Success, { u"play"_s } } } },
    { "a file the backend refuses leaves nothing open", false,
        { { OpenSong, MciPlayer::FileCannotBeOpened, { u"open /s/song.mid"_s } },
            { u"play midi repeat"_s, MciPlayer::InvalidDeviceName, {} },
            { u"stop midi"_s, MciPlayer::InvalidDeviceName, {} },
            { u"close midi"_s, MciPlayer::InvalidDeviceName, {} } } },
    { "stop and close twice: the second close fails", true,
        { { OpenSong, MciPlayer::Success, { u"open /s/song.mid"_s } },
            { u"stop midi"_s, MciPlayer::Success, { u"stop"_s } },
            { u"stop midi"_s, MciPlayer::Success, { u"stop"_s } },
            { u"close midi"_s, MciPlayer::Success, { u"close"_s } },
            { u"close midi"_s, MciPlayer::InvalidDeviceName, {} },
            { u"stop midi"_s, MciPlayer::InvalidDeviceName, {} } } },
    { "a name full of command words is one path", true,
        { { u"open \"/s/a type x alias y.mid\" type mpegvideo alias midi"_s, MciPlayer::Success,
            { u"open /s/a type x alias y.mid"_s } } } },
    { "the same name unquoted adds words and is refused", true,
        { { u"open /s/a type x alias y.mid type mpegvideo alias midi"_s,
            MciPlayer::UnrecognizedCommand, {} } } },
    { "unknown and malformed commands fail without effect", true,
        { { OpenSong, MciPlayer::Success, { u"open /s/song.mid"_s } },
            { u""_s, MciPlayer::UnrecognizedCommand, {} },
            { u"play midi"_s, MciPlayer::UnrecognizedCommand, {} },
            { u"pause midi"_s, MciPlayer::UnrecognizedCommand, {} },
            { u"STOP MIDI"_s, MciPlayer::UnrecognizedCommand, {} },
            { u"stop other"_s, MciPlayer::UnrecognizedCommand, {} },
            { u"stop midi now"_s, MciPlayer::UnrecognizedCommand, {} },
            { u"close  midi"_s, MciPlayer::UnrecognizedCommand, {} },
            { u"open \"/s/x.mid\" type mpegvideo alias other"_s, MciPlayer::UnrecognizedCommand,
                {} },
            { u"open \"/s/x.mid\" type sequencer alias midi"_s, MciPlayer::UnrecognizedCommand,
                {} },
            { u"open \"/s/x.mid\" type mpegvideo alias midi wait"_s, MciPlayer::UnrecognizedCommand,
                {} },
            { u"open \"/s/x.mid type mpegvideo alias midi"_s, MciPlayer::UnrecognizedCommand, {} },
            { u"play midi repeat"_s, MciPlayer::Success, { u"play"_s } } } },
};

TEST(MciPlayer, CarriesOutEachCommandOrFailsWithoutEffect)
{
    for (const Scenario &scenario : Scenarios) {
        SCOPED_TRACE(scenario.name);
        FakeBackend backend;
        backend.openSucceeds = scenario.openSucceeds;
        // Declared after the backend it works on, so it is destroyed first.
        MciPlayer player(backend);
        for (const Step &step : scenario.steps) {
            // Without this, play after open would be compared as open and play against play alone.
            backend.calls.clear();
            // A mismatch is reported with its command and the remaining steps still run.
            EXPECT_EQ(player.sendCommand(step.command), step.result) << step.command.toStdString();
            EXPECT_EQ(backend.calls, step.backendCalls) << step.command.toStdString();
        }
    }
}

} // namespace
