// How songs that are not shipped start, stop, give way to each other and how loud they play,
// rendered into memory: songs are measured before they sound (LoudnessAnalysis), fade out when
// stopped or replaced (FadeOut), and may come in Windows' RMID form.

#include "MidiBytes.h"
#include "MidiFileEdit.h"
#include "RenderedAudio.h"
#include "RmidBytes.h"
#include "SongFolder.h"

#include "midi/FluidSynthPlayer.h"
#include "midi/MciPlayer.h"
#include "midi/SongFile.h"
#include "platform/MciCommandText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace RenderedAudio;

namespace {

// -60 dBFS: what the ear takes for silence under music.
constexpr float InaudiblePeak = 1e-3F;
// A fade leaves nothing louder than this in its last millisecond.
constexpr float LastMillisecondPeak = 0.03F;

MidiFileEdit::Event event(std::uint64_t tick, std::initializer_list<int> bytes)
{
    QByteArray data;
    for (const int byte : bytes) {
        data.append(char(byte));
    }
    return { tick, data };
}

// Loud chords of strings, held a beat each, after a rest of the given beats; the effects' sends
// as given (0 to 127).
MidiFileEdit::Song chords(int restBeats, int beats, int effectsSend = 0)
{
    constexpr int Strings = 48;
    constexpr int Velocity = 120;
    MidiFileEdit::Track track;
    track.events.push_back(event(0, { 0xC0, Strings }));
    track.events.push_back(event(0, { 0xB0, 91, effectsSend }));
    track.events.push_back(event(0, { 0xB0, 93, effectsSend }));
    std::uint64_t tick = std::uint64_t(restBeats) * MidiBytes::TicksPerBeat;
    for (int beat = 0; beat < beats; ++beat) {
        const int root = 55 + (beat % 4) * 2;
        for (const int key : { root, root + 4, root + 7 }) {
            track.events.push_back(event(tick, { 0x90, key, Velocity }));
        }
        tick += MidiBytes::TicksPerBeat;
        for (const int key : { root, root + 4, root + 7 }) {
            track.events.push_back(event(tick, { 0x80, key, 0 }));
        }
    }
    track.endTick = tick;
    return { 1, MidiBytes::TicksPerBeat, { track } };
}

class SongTransitions : public ::testing::Test
{
protected:
    QString addSong(const QString &name, const QByteArray &bytes)
    {
        folder.addFile(name, bytes);
        return folder.path() + name;
    }

    void start(const QString &path)
    {
        mci.sendCommand(u"stop midi"_s);
        mci.sendCommand(u"close midi"_s);
        ASSERT_EQ(mci.sendCommand(
                      u"open "_s + MciCommandText::quoted(path) + u" type mpegvideo alias midi"_s),
            MciPlayer::Success);
        ASSERT_EQ(mci.sendCommand(u"play midi repeat"_s), MciPlayer::Success);
    }

    SongFolder folder;
    FluidSynthPlayer player { FluidSynthPlayer::Output::Memory };
    MciPlayer mci { player };
};

// The left channel's samples of a stretch from next().
std::vector<float> leftOf(const std::vector<float> &samples)
{
    return { samples.begin(), samples.begin() + long(samples.size() / 2) };
}

// The largest step between two samples in a row of one channel.
float largestStep(const std::vector<float> &channel, float before = 0.0F)
{
    float step = 0.0F;
    for (const float sample : channel) {
        step = std::max(step, std::abs(sample - before));
        before = sample;
    }
    return step;
}

// Songs written by others, Debian's openttd-openmsx, where it is installed.
const QString OpenMsxFolder = QStringLiteral("/usr/share/games/openttd/baseset/openmsx");

// The song measured before it sounds leaves nothing of the measure behind, and one that starts
// again leaves nothing of its last pass, its reverb included: the output hears the song's own
// rest before its first note, at the first start and at every start after, wherever the song
// was when it started again.
TEST_F(SongTransitions, ASongThatIsMeasuredStartsFromSilence)
{
    constexpr int RestBeats = 3; // a second and a half
    constexpr double Rest = 1.4;
    constexpr int Restarts = 10;
    // -80 dBFS: far below hearing, above what FluidSynth's effects keep of nothing.
    constexpr float QuietPeak = 1e-4F;
    QStringList songs { addSong(
        u"rest first.mid"_s, MidiFileEdit::write(chords(RestBeats, 16, 127))) };
    // Silent for its first second and a half too.
    if (QFile::exists(OpenMsxFolder + u"/moo_redfarn.mid"_s)) {
        songs.append(OpenMsxFolder + u"/moo_redfarn.mid"_s);
    }
    for (const QString &song : songs) {
        for (int round = 0; round <= Restarts + 1; ++round) {
            const bool afterAStop = round > Restarts;
            SCOPED_TRACE(QFileInfo(song).fileName().toStdString() + ", start "
                + std::to_string(round + 1) + (afterAStop ? ", after a stop" : ""));
            if (afterAStop) {
                mci.sendCommand(u"stop midi"_s);
                next(player, 1.0);
            }
            start(song);
            next(player, StopRampSeconds); // the fade of what played before
            const std::vector<float> rest = next(player, Rest);
            EXPECT_LT(peak(rest), QuietPeak);
            EXPECT_TRUE(isAudible(next(player, 1.0))) << "the first note";
            // Each start again comes at another moment of the song.
            next(player, 0.4 + 0.37 * round);
        }
    }
}

// Stop Song ends the song with a fade: no step at the end, however loud the song was.
TEST_F(SongTransitions, StopSongFadesTheSongOut)
{
    start(addSong(u"chords.mid"_s, MidiFileEdit::write(chords(0, 16))));
    const std::vector<float> playing = leftOf(next(player, 1.2));
    ASSERT_GT(peak(playing), 0.1F) << "loud enough for a click to show";
    mci.sendCommand(u"stop midi"_s);
    const std::vector<float> after = leftOf(next(player, 0.1));
    const auto lastSound = std::find_if(
        after.rbegin(), after.rend(), [](float sample) { return std::abs(sample) >= SilentPeak; });
    ASSERT_NE(lastSound, after.rend()) << "the fade is heard";
    const auto end = lastSound.base();
    const long lastMillisecond = frames(0.001);
    const std::vector<float> tail(std::max(after.begin(), end - lastMillisecond), end);
    std::printf("last sound %.1f ms after the stop; peak of its last millisecond %.3f\n",
        double(end - after.begin()) * 1000.0 / FluidSynthPlayer::SampleRate, peak(tail));
    EXPECT_LT(peak(tail), LastMillisecondPeak);
    EXPECT_LE(largestStep(after, playing.back()), largestStep(playing));
    EXPECT_GE(double(end - after.begin()) / FluidSynthPlayer::SampleRate, 0.02) << "a fade";
}

// A switch to another song fades the first out: no step in the fade larger than the music's
// own, nothing loud at its end; the second then starts from silence.
TEST_F(SongTransitions, ASwitchFadesTheFirstSongOutWithoutAStep)
{
    const QString first = addSong(u"first.mid"_s, MidiFileEdit::write(chords(0, 16)));
    const QString second = addSong(u"second.mid"_s, MidiFileEdit::write(chords(0, 16, 64)));
    for (const QString &song : { second, first }) {
        SCOPED_TRACE(song.toStdString());
        start(song == second ? first : second);
        const std::vector<float> playing = leftOf(next(player, 1.2));
        ASSERT_GT(peak(playing), 0.1F);
        start(song);
        const std::vector<float> after = leftOf(next(player, 0.5));
        const auto fadeEnd = after.begin() + frames(StopRampSeconds);
        const std::vector<float> fade(after.begin(), fadeEnd);
        const std::vector<float> lastMillisecond(fadeEnd - frames(0.001), fadeEnd);
        std::printf("largest step: %.3f in the music, %.3f in the fade; %.3f in its last "
                    "millisecond\n",
            largestStep(playing), largestStep(fade, playing.back()), peak(lastMillisecond));
        EXPECT_LE(largestStep(fade, playing.back()), largestStep(playing));
        EXPECT_LT(peak(lastMillisecond), LastMillisecondPeak);
        next(player, 3.0);
    }
}

// What the speakers play of a song's reverb and chorus counts in its loudness: the same chords
// with full sends play as loud as without any.
TEST_F(SongTransitions, SongsRichInEffectsPlayAsLoudAsDryOnes)
{
    constexpr double MostDecibelsApart = 1.0;
    constexpr double Listen = 8.0;
    double levels[2] = {};
    for (const int send : { 0, 127 }) {
        start(addSong(
            QStringLiteral("send %1.mid").arg(send), MidiFileEdit::write(chords(0, 16, send))));
        levels[send ? 1 : 0] = 20 * std::log10(rms(next(player, Listen)));
        std::printf("effects send %d: %.1f dBFS\n", send, levels[send ? 1 : 0]);
    }
    EXPECT_NEAR(levels[1], levels[0], MostDecibelsApart);
}

// An RMID file plays from its data chunk, as Windows plays it: as the same song unwrapped.
TEST_F(SongTransitions, AnRmidFilePlaysAsItsStandardMidiFile)
{
    constexpr double MostDecibelsApart = 0.1;
    const QByteArray song = MidiFileEdit::write(chords(0, 8));
    const QString plain = addSong(u"plain.mid"_s, song);
    const QString wrapped = addSong(
        u"wrapped.mid"_s, RmidBytes::wrapped(song, { RmidBytes::Title }, { RmidBytes::Title }));
    ASSERT_EQ(SongFile::read(wrapped), std::optional<QByteArray>(song));
    double levels[2] = {};
    for (const QString &path : { plain, wrapped }) {
        start(path);
        levels[path == wrapped] = 20 * std::log10(rms(next(player, 3.0)));
    }
    std::printf("plain %.2f dBFS, RMID %.2f dBFS\n", levels[0], levels[1]);
    EXPECT_GT(levels[1], 20 * std::log10(AudibleRms));
    EXPECT_NEAR(levels[1], levels[0], MostDecibelsApart);
}

// What the open command answers for each kind of file, so that the player can be told why.
struct OpenCase
{
    const char *name;
    QByteArray bytes;
    int answer;
};

TEST_F(SongTransitions, OpenAnswersWhyAFileIsNoSong)
{
    const QByteArray song = MidiBytes::melody(2);
    const std::vector<OpenCase> cases {
        { "song.mid", song, MciPlayer::Success },
        { "rmid.mid", RmidBytes::wrapped(song), MciPlayer::Success },
        { "rmid after a title.mid", RmidBytes::wrapped(song, { RmidBytes::Title }),
            MciPlayer::Success },
        { "empty.mid", {}, MciPlayer::EmptyFile },
        { "text.mid", "just some text\n", MciPlayer::NotAMidiFile },
        { "rmid of text.mid", RmidBytes::wrapped("just some text\n"), MciPlayer::NotAMidiFile },
        { "rmid without data.mid", RmidBytes::wrapped(song).replace("data", "DATA"),
            MciPlayer::NotAMidiFile },
        { "rmid cut short.mid", RmidBytes::wrapped(song).chopped(4), MciPlayer::NotAMidiFile },
        { "wave.mid", QByteArray("RIFF\x04\0\0\0WAVE", 12), MciPlayer::NotAMidiFile },
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = addSong(QString::fromUtf8(c.name), c.bytes);
        EXPECT_EQ(mci.sendCommand(
                      u"open "_s + MciCommandText::quoted(path) + u" type mpegvideo alias midi"_s),
            c.answer);
        mci.sendCommand(u"close midi"_s);
    }
    const QString huge = addSong(u"huge.mid"_s, "MThd");
    ASSERT_TRUE(QFile(huge).resize(FluidSynthPlayer::MaxSongBytes + 1));
    EXPECT_EQ(mci.sendCommand(
                  u"open "_s + MciCommandText::quoted(huge) + u" type mpegvideo alias midi"_s),
        MciPlayer::FileTooLarge);
    EXPECT_EQ(mci.sendCommand(u"open "_s + MciCommandText::quoted(folder.path() + u"gone.mid"_s)
                  + u" type mpegvideo alias midi"_s),
        MciPlayer::FileCannotBeOpened);
}

// Songs written by others beside the shipped ones: each as loud as the others over the first
// twenty seconds a player hears of it.

TEST_F(SongTransitions, ShippedSongsAndSongsByOthersPlayEquallyLoud)
{
    constexpr double MostDecibelsApart = 3.0;
    constexpr double From = 3.0;
    constexpr double To = 23.0;
    QStringList songs;
    for (const char *name : { "city_blues_redfarn.mid", "flying_scotsman.mid",
             "keep_on_rolling.mid", "moo_redfarn.mid" }) {
        if (QFile::exists(OpenMsxFolder + u'/' + QLatin1String(name))) {
            songs.append(OpenMsxFolder + u'/' + QLatin1String(name));
        }
    }
    if (songs.isEmpty()) {
        GTEST_SKIP() << "openttd-openmsx is not installed";
    }
#ifdef BRIVANDO_SHIPPED_SONGS_DIR
    for (const char *name : { "Turkish March.mid", "Ode to Joy.mid", "Scarborough Fair.mid" }) {
        songs.append(
            QDir(QStringLiteral(BRIVANDO_SHIPPED_SONGS_DIR)).filePath(QLatin1String(name)));
    }
#endif
    double quietest = 0.0;
    double loudest = -200.0;
    for (const QString &path : songs) {
        SCOPED_TRACE(path.toStdString());
        start(path);
        next(player, From);
        const double level = 20 * std::log10(rms(next(player, To - From)));
        std::printf("%-24s %.1f dBFS\n", qPrintable(QFileInfo(path).fileName()), level);
        quietest = std::min(quietest, level);
        loudest = std::max(loudest, level);
    }
    EXPECT_LE(loudest - quietest, MostDecibelsApart);
}

} // namespace
