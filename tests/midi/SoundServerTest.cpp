// The player with its real audio driver, rendering into the private sound server that
// with_sound_server.sh starts (PulseAudio or PipeWire): a sink, named in SOUND_SINK, whose
// monitor carries what is played.

#include "MidiBytes.h"
#include "SongFolder.h"

#include "midi/FluidSynthPlayer.h"
#include "midi/MciPlayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

using namespace std::chrono_literals;

constexpr double AudibleRms = 1e-3;

// RMS of the next stretch of what reaches the sink's monitor, full scale 1; negative when
// nothing could be recorded.
double monitorRms(std::chrono::milliseconds duration)
{
    constexpr int SampleRate = 44100;
    constexpr int Channels = 2;
    // parec may take a while to connect on a busy machine.
    constexpr int GiveUpMilliseconds = 10000;
    QProcess recorder;
    const QString monitor = qEnvironmentVariable("SOUND_SINK") + u".monitor"_s;
    recorder.start(QStringLiteral("parec"),
        { QStringLiteral("-d"), monitor, QStringLiteral("--raw"),
            QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(SampleRate),
            QStringLiteral("--channels=%1").arg(Channels), QStringLiteral("--latency-msec=20") });
    if (!recorder.waitForStarted()) {
        return -1.0;
    }
    const qsizetype wanted
        = qsizetype(duration.count()) * SampleRate / 1000 * Channels * qsizetype(sizeof(float));
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    while (bytes.size() < wanted && clock.elapsed() < GiveUpMilliseconds) {
        recorder.waitForReadyRead(100);
        bytes += recorder.readAllStandardOutput();
    }
    recorder.kill();
    recorder.waitForFinished();
    const qsizetype count = std::min(bytes.size(), wanted) / qsizetype(sizeof(float));
    if (count == 0) {
        return -1.0;
    }
    const auto *samples = reinterpret_cast<const float *>(bytes.constData());
    double sum = 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return std::sqrt(sum / double(count));
}

QStringList songsToSwitchBetween(SongFolder &folder)
{
    QStringList songs;
#ifdef BRIVANDO_SHIPPED_SONGS_DIR
    const QDir shipped(QStringLiteral(BRIVANDO_SHIPPED_SONGS_DIR));
    for (const QString &name : shipped.entryList({ QStringLiteral("*.mid") }, QDir::Files)) {
        songs.append(shipped.filePath(name));
    }
#endif
    // Chords on several instruments keep many voices sounding when a switch comes.
    for (int program : { 0, 40, 56 }) {
        const QString name = QStringLiteral("melody %1.mid").arg(program);
        folder.addFile(name, MidiBytes::melody(16, program));
        songs.append(folder.path() + name);
    }
    return songs;
}

void startSong(MciPlayer &player, const QString &path)
{
    player.sendCommand(QStringLiteral("stop midi"));
    player.sendCommand(QStringLiteral("close midi"));
    player.sendCommand(u"open \""_s + path + QStringLiteral("\" type mpegvideo alias midi"));
    player.sendCommand(QStringLiteral("play midi repeat"));
}

// Each switch deletes the song being rendered and starts another while the audio driver goes
// on rendering on its own thread.
TEST(SoundServer, SwitchingSongsEveryTenMillisecondsNeverBreaksThePlayer)
{
    constexpr int Switches = 1000;
    constexpr auto Pause = 10ms;
    SongFolder folder;
    const QStringList songs = songsToSwitchBetween(folder);
    FluidSynthPlayer speakers;
    MciPlayer player(speakers);
    startSong(player, songs.first());
    ASSERT_TRUE(speakers.waitUntilReady());
    ASSERT_GT(monitorRms(500ms), AudibleRms) << "the music reaches the sound server";
    for (int i = 0; i < Switches; ++i) {
        startSong(player, songs.at(i % songs.size()));
        std::this_thread::sleep_for(Pause);
    }
    EXPECT_GT(monitorRms(500ms), AudibleRms) << "the last song plays";
}

// The sound server's description of the streams playing into it.
QString playingStreams()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), { QStringLiteral("list"), QStringLiteral("sink-inputs") });
    pactl.waitForFinished();
    return QString::fromUtf8(pactl.readAllStandardOutput());
}

// The desktop's volume mixer, the player's only volume control, names the stream and shows its
// icon from these; the role lets the desktop treat it as a game's sound.
TEST(SoundServer, TheStreamIsNamedAfterTheGame)
{
    SongFolder folder;
    folder.addFile(u"melody.mid"_s, MidiBytes::melody(16));
    FluidSynthPlayer speakers;
    MciPlayer player(speakers);
    startSong(player, folder.path() + u"melody.mid"_s);
    ASSERT_TRUE(speakers.waitUntilReady());
    ASSERT_GT(monitorRms(500ms), AudibleRms) << "the music reaches the sound server";
    const QString streams = playingStreams();
    std::printf("%s\n", qPrintable(streams));
    for (const char *property : { "application.name = \"Brivando\"",
             "application.icon_name = \"brivando\"", "media.role = \"game\"" }) {
        EXPECT_TRUE(streams.contains(QLatin1String(property))) << property;
    }
}

} // namespace
