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
// Far above the fraction of a second a song takes to reach the sink, and the 2 s PipeWire's
// monitor takes to deliver its first samples.
constexpr auto HearingLimit = 30s;

// Whether music reaches the sink's monitor within the given time of the recording's start: a
// second of it, in stretches of a tenth of a second louder than AudibleRms, so that the tail of
// a song that was just stopped does not count. A player still reading or measuring a song
// starts it later on a busy machine, so the recording waits for it rather than judging the
// first moment. A recording that ends early adds the recorder's own account to the failures.
bool musicArrives(std::chrono::milliseconds within)
{
    constexpr int SampleRate = 44100;
    constexpr int Channels = 2;
    constexpr qsizetype StretchBytes = SampleRate / 10 * Channels * qsizetype(sizeof(float));
    constexpr int LoudStretches = 10;
    QProcess recorder;
    const QString monitor = qEnvironmentVariable("SOUND_SINK") + u".monitor"_s;
    recorder.start(QStringLiteral("parec"),
        { QStringLiteral("-d"), monitor, QStringLiteral("--raw"),
            QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(SampleRate),
            QStringLiteral("--channels=%1").arg(Channels), QStringLiteral("--latency-msec=20") });
    if (!recorder.waitForStarted()) {
        ADD_FAILURE() << "parec did not start: " << qPrintable(recorder.errorString());
        return false;
    }
    QByteArray stretch;
    qsizetype recorded = 0;
    QElapsedTimer clock;
    clock.start();
    int loud = 0;
    bool heard = false;
    while (!heard && recorder.state() == QProcess::Running && clock.elapsed() < within.count()) {
        recorder.waitForReadyRead(100);
        const QByteArray bytes = recorder.readAllStandardOutput();
        recorded += bytes.size();
        stretch += bytes;
        while (!heard && stretch.size() >= StretchBytes) {
            const auto *samples = reinterpret_cast<const float *>(stretch.constData());
            const qsizetype count = StretchBytes / qsizetype(sizeof(float));
            double sum = 0.0;
            for (qsizetype i = 0; i < count; ++i) {
                sum += double(samples[i]) * samples[i];
            }
            loud += std::sqrt(sum / double(count)) > AudibleRms ? 1 : 0;
            heard = loud >= LoudStretches;
            stretch.remove(0, StretchBytes);
        }
    }
    const bool ended = recorder.state() != QProcess::Running;
    recorder.kill();
    recorder.waitForFinished();
    if (ended) {
        ADD_FAILURE() << "the recording of " << qPrintable(monitor) << " ended by itself after "
                      << recorded << " bytes in " << clock.elapsed()
                      << " ms, parec saying: " << recorder.readAllStandardError().toStdString();
    }
    if (!heard) {
        std::printf("%d loud tenths of a second in %lld bytes of %s over %lld ms\n", loud,
            qlonglong(recorded), qPrintable(monitor), qlonglong(clock.elapsed()));
    }
    return heard;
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
    ASSERT_TRUE(musicArrives(HearingLimit)) << "the music reaches the sound server";
    for (int i = 0; i < Switches; ++i) {
        startSong(player, songs.at(i % songs.size()));
        std::this_thread::sleep_for(Pause);
    }
    EXPECT_TRUE(musicArrives(HearingLimit)) << "the last song plays";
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
    ASSERT_TRUE(musicArrives(HearingLimit)) << "the music reaches the sound server";
    const QString streams = playingStreams();
    std::printf("%s\n", qPrintable(streams));
    for (const char *property : { "application.name = \"Brivando\"",
             "application.icon_name = \"brivando\"", "media.role = \"game\"" }) {
        EXPECT_TRUE(streams.contains(QLatin1String(property))) << property;
    }
}

} // namespace
