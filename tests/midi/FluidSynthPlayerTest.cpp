#include "MidiBytes.h"
#include "MidiFileEdit.h"
#include "RecordingPlayer.h"
#include "RenderedAudio.h"
#include "SongFolder.h"

#include "midi/FluidSynthLibrary.h"
#include "midi/FluidSynthPlayer.h"
#include "midi/LoudnessLeveller.h"
#include "midi/MciPlayer.h"
#include "music/SongLibrary.h"
#include "platform/RandomSource.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <ostream>
#include <string>

#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace RenderedAudio;

namespace {

constexpr int MelodyNotes = 2; // one second
constexpr double MelodySeconds = 1.0;

QByteArray truncated(const QByteArray &song)
{
    return song.left(song.size() - 5);
}

// The melody at a tempo of 0: all of it passes in no time.
QByteArray timelessSong()
{
    QByteArray track;
    MidiBytes::appendVariableLength(track, 0);
    track.append("\xFF\x51\x03\x00\x00\x00", 6);
    const QByteArray melody = MidiBytes::melody(MelodyNotes);
    constexpr int TrackStart = 22; // the header chunk and the track's id and length
    return MidiBytes::file(track + melody.mid(TrackStart));
}

QByteArray zeroTrackSong()
{
    QByteArray song = MidiBytes::emptySong();
    song.truncate(14);
    song[11] = 0; // no tracks
    return song;
}

class FluidSynthPlayerTest : public ::testing::Test
{
protected:
    QString addSong(const QString &name, const QByteArray &bytes)
    {
        folder.addFile(name, bytes);
        return folder.path() + name;
    }

    SongFolder folder;
    FluidSynthPlayer player { FluidSynthPlayer::Output::Memory };
};

// A function missing from the installed libraries (a misspelt name, one newer than the
// soname) would leave the game mute without a word; the debug log of "brivando.fluidsynth"
// names it.
TEST(FluidSynthLibrary, ResolvesEveryFunctionThePlayerCalls)
{
    EXPECT_NE(FluidSynthLibrary::instance(), nullptr);
}

TEST_F(FluidSynthPlayerTest, FindsTheGeneralMidiSoundFont)
{
    EXPECT_TRUE(player.waitUntilReady());
}

TEST_F(FluidSynthPlayerTest, SongSoundsLoopsWithoutAGapAndStopsAtOnce)
{
    ASSERT_TRUE(player.open(addSong(u"melody.mid"_s, MidiBytes::melody(MelodyNotes))));
    player.playLooped();
    EXPECT_TRUE(isAudible(next(player, 0.5)));
    next(player, MelodySeconds - 0.5);
    EXPECT_TRUE(isAudible(next(player, 0.1))) << "the loop starts again at once";
    next(player, 2.0);
    EXPECT_TRUE(isAudible(next(player, 0.5))) << "still playing three times its length in";
    player.stop();
    next(player, StopRampSeconds);
    const std::vector<float> afterStop = next(player, 0.05);
    EXPECT_TRUE(isSilent(afterStop)) << "peak " << peak(afterStop);
    player.playLooped();
    EXPECT_TRUE(isAudible(next(player, 0.5))) << "play after stop starts again";
    player.close();
    next(player, StopRampSeconds);
    EXPECT_TRUE(isSilent(next(player, 0.05)));
}

// One beat of a note, with no program change before it: it plays the instrument a reset
// gives its channel.
QByteArray noteWithoutProgramChange(char status, char key)
{
    QByteArray track;
    MidiBytes::appendVariableLength(track, 0);
    track.append(status).append(key).append(char(100));
    MidiBytes::appendVariableLength(track, MidiBytes::TicksPerBeat);
    track.append(char(status - 0x10)).append(key).append(char(0));
    MidiBytes::appendVariableLength(track, 0);
    track.append(char(0xFF)).append(char(0x2F)).append(char(0));
    return MidiBytes::file(track);
}

TEST_F(FluidSynthPlayerTest, ChannelsPlayingBeforeAnyProgramChangeSound)
{
    const std::vector<std::pair<const char *, QByteArray>> songs {
        { "piano.mid", noteWithoutProgramChange(char(0x90), 60) },
        { "other channel.mid", noteWithoutProgramChange(char(0x95), 60) },
        { "bass drum.mid", noteWithoutProgramChange(char(0x99), 36) },
        { "violin.mid", MidiBytes::melody(MelodyNotes, 40) },
    };
    for (const auto &[name, bytes] : songs) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(player.open(addSong(QString::fromUtf8(name), bytes)));
        player.playLooped();
        EXPECT_TRUE(isAudible(next(player, 0.5)));
        player.close();
    }
}

TEST_F(FluidSynthPlayerTest, SongAskedForBeforeTheSoundFontIsReadyStarts)
{
    FluidSynthPlayer fresh(FluidSynthPlayer::Output::Memory);
    ASSERT_TRUE(fresh.open(addSong(u"early.mid"_s, MidiBytes::melody(MelodyNotes))));
    fresh.playLooped();
    EXPECT_TRUE(isAudible(next(fresh, 0.5)));
}

TEST_F(FluidSynthPlayerTest, OpenRefusesWhatIsNoMidiFile)
{
    folder.addFolder(u"Extra.mid"_s);
    const QStringList refused { addSong(u"empty.mid"_s, {}),
        addSong(u"text.mid"_s, "just some text\n"), folder.path() + u"missing.mid"_s,
        folder.path() + u"Extra.mid"_s };
    for (const QString &path : refused) {
        EXPECT_FALSE(player.open(path)) << path.toStdString();
    }
}

// Bytes this thread has read from files (and the like) so far.
qint64 bytesReadByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:")) {
            return line.mid(int(qstrlen("rchar:"))).trimmed().toLongLong();
        }
    }
    return -1;
}

// Far less than any of the files below; QFile reads ahead a little.
constexpr qint64 HeaderReadAhead = 64 * 1024;

// A file of the given size that begins as a MIDI file and is all holes afterwards.
QString sparseSong(SongFolder &folder, const QString &name, qint64 size)
{
    folder.addFile(name, "MThd");
    QFile file(folder.path() + name);
    EXPECT_TRUE(file.resize(size));
    return file.fileName();
}

TEST_F(FluidSynthPlayerTest, OpenLooksOnlyAtTheHeaderAndTheSongIsReadOnTheWorker)
{
    constexpr qsizetype TextBytes = 2 * 1024 * 1024;
    const QString song = addSong(u"long text.mid"_s, MidiBytes::melody(MelodyNotes, 0, TextBytes));
    const qint64 before = bytesReadByThisThread();
    ASSERT_TRUE(player.open(song));
    EXPECT_LT(bytesReadByThisThread() - before, HeaderReadAhead);
    player.playLooped();
    EXPECT_TRUE(isAudible(next(player, 0.5)));
}

TEST_F(FluidSynthPlayerTest, SongFilesLargerThanAnyRealSongAreRefusedUnread)
{
    constexpr qint64 GiB = qint64(1) << 30;
    for (const qint64 size : { FluidSynthPlayer::MaxSongBytes + 1, GiB }) {
        SCOPED_TRACE(size);
        const QString song = sparseSong(folder, QStringLiteral("huge %1.mid").arg(size), size);
        const qint64 before = bytesReadByThisThread();
        EXPECT_FALSE(player.open(song));
        EXPECT_LT(bytesReadByThisThread() - before, HeaderReadAhead);
    }
}

TEST_F(FluidSynthPlayerTest, SongsThatCannotLoopStaySilentAndLeaveThePlayerWorking)
{
    // Looped as they are, these would spin FluidSynth's player for ever.
    const std::vector<std::pair<const char *, QByteArray>> songs {
        { "truncated.mid", truncated(MidiBytes::melody(MelodyNotes)) },
        { "no length.mid", MidiBytes::emptySong() },
        { "no tracks.mid", zeroTrackSong() },
        { "tempo 0.mid", timelessSong() },
    };
    for (const auto &[name, bytes] : songs) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(player.open(addSong(QString::fromUtf8(name), bytes)));
        player.playLooped();
        EXPECT_FALSE(isAudible(next(player, 3.0)));
        player.close();
    }
    ASSERT_TRUE(player.open(addSong(u"good.mid"_s, MidiBytes::melody(MelodyNotes))));
    player.playLooped();
    EXPECT_TRUE(isAudible(next(player, 0.5)));
}

TEST_F(FluidSynthPlayerTest, WithoutASoundFontItStaysSilent)
{
    QTemporaryDir noSoundFonts;
    FluidSynthPlayer silent(FluidSynthPlayer::Output::Memory, noSoundFonts.path());
    EXPECT_FALSE(silent.waitUntilReady());
    ASSERT_TRUE(silent.open(addSong(u"melody.mid"_s, MidiBytes::melody(MelodyNotes))));
    silent.playLooped();
    const std::vector<float> played = next(silent, 0.5);
    EXPECT_TRUE(isSilent(played)) << "peak " << peak(played);
}

MidiFileEdit::Event event(std::uint64_t tick, std::initializer_list<int> bytes)
{
    QByteArray data;
    for (const int byte : bytes) {
        data.append(char(byte));
    }
    return { tick, data };
}

// Notes of one beat each, on every beat of the piece.
MidiFileEdit::Track notes(int channel, int program, std::initializer_list<int> keys)
{
    constexpr int Velocity = 100;
    MidiFileEdit::Track track;
    std::uint64_t tick = 0;
    if (program >= 0) {
        track.events.push_back(event(0, { 0xC0 | channel, program }));
    }
    for (const int key : keys) {
        track.events.push_back(event(tick, { 0x90 | channel, key, Velocity }));
        tick += MidiBytes::TicksPerBeat;
        track.events.push_back(event(tick, { 0x80 | channel, key, 0 }));
    }
    track.endTick = tick;
    return track;
}

// Two seconds for a band: tempo, melody, bass and drums each in a track of its own.
MidiFileEdit::Song band()
{
    constexpr int DrumChannel = 9;
    constexpr int NoProgram = -1;
    MidiFileEdit::Track tempo;
    tempo.events.push_back(event(0, { 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20 })); // 120 a minute
    return { 1, MidiBytes::TicksPerBeat,
        { tempo, notes(0, 73, { 72, 74, 76, 77 }), notes(1, 32, { 36, 43, 36, 43 }),
            notes(DrumChannel, NoProgram, { 36, 38, 36, 38 }) } };
}

// Chords of three notes, one a beat, on one channel at full volume.
MidiFileEdit::Track chords(int channel, int program, int root, int beats, int velocity)
{
    constexpr int FullVolume = 127;
    MidiFileEdit::Track track;
    track.events.push_back(event(0, { 0xB0 | channel, 7, FullVolume }));
    track.events.push_back(event(0, { 0xB0 | channel, 11, FullVolume }));
    if (channel != 9) {
        track.events.push_back(event(0, { 0xC0 | channel, program }));
    }
    std::uint64_t tick = 0;
    for (int beat = 0; beat < beats; ++beat) {
        const int key = root + (beat % 4) * 2;
        for (const int note : { key, key + 4, key + 7 }) {
            track.events.push_back(event(tick, { 0x90 | channel, note, velocity }));
        }
        tick += MidiBytes::TicksPerBeat;
        for (const int note : { key, key + 4, key + 7 }) {
            track.events.push_back(event(tick, { 0x80 | channel, note, 0 }));
        }
    }
    track.endTick = tick;
    return track;
}

// Ordinary General MIDI songs as they come, at their usual levels: a full orchestra playing
// loud, a band, a piano on its own.
std::vector<std::pair<QString, QByteArray>> ordinarySongs()
{
    constexpr int Beats = 16;
    constexpr int Loud = 120;
    constexpr int Moderate = 80;
    MidiFileEdit::Song orchestra { 1, MidiBytes::TicksPerBeat, {} };
    const std::array<std::pair<int, int>, 8> sections { { { 48, 60 }, { 61, 60 }, { 56, 72 },
        { 19, 48 }, { 0, 60 }, { 33, 36 }, { 73, 84 }, { 0, 36 } } };
    for (int channel = 0; channel < int(sections.size()); ++channel) {
        const auto &[program, root] = sections[channel];
        orchestra.tracks.push_back(chords(channel == 7 ? 9 : channel, program, root, Beats, Loud));
    }
    const MidiFileEdit::Song piano { 1, MidiBytes::TicksPerBeat,
        { chords(0, 0, 60, Beats, Moderate) } };
    return {
        { QStringLiteral("orchestra"), MidiFileEdit::write(orchestra) },
        { QStringLiteral("band"),
            MidiFileEdit::write(
                MidiFileEdit::oneAfterAnother({ band(), band(), band(), band() })) },
        { QStringLiteral("piano"), MidiFileEdit::write(piano) },
    };
}

// A melody interleaved with system exclusive messages: the General MIDI and GS resets first,
// then one every few ticks.
QByteArray systemExclusiveHeavy()
{
    constexpr int TicksBetween = 10;
    MidiFileEdit::Song song { 0, MidiBytes::TicksPerBeat, { notes(0, 0, { 60, 64, 67, 72 }) } };
    MidiFileEdit::Track &track = song.tracks.front();
    track.events.insert(track.events.begin(),
        { event(0, { 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7 }),
            event(0, { 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7 }) });
    for (std::uint64_t tick = 0; tick < track.endTick; tick += TicksBetween) {
        track.events.push_back(event(tick, { 0xF0, 0x03, 0x7D, int(tick % 128), 0xF7 }));
    }
    std::stable_sort(track.events.begin(), track.events.end(),
        [](const auto &a, const auto &b) { return a.tick < b.tick; });
    return MidiFileEdit::write(song);
}

void startThroughCommands(MciPlayer &mci, const QString &path)
{
    ASSERT_EQ(mci.sendCommand(u"open \""_s + path + u"\" type mpegvideo alias midi"_s),
        MciPlayer::Success);
    ASSERT_EQ(mci.sendCommand(u"play midi repeat"_s), MciPlayer::Success);
}

TEST_F(FluidSynthPlayerTest, EveryKindOfStandardMidiFilePlaysAndLoops)
{
    constexpr double SongSeconds = 2.0;
    const std::vector<std::pair<const char *, QByteArray>> songs {
        { "type 1.mid", MidiFileEdit::write(band()) },
        { "type 0.mid", MidiFileEdit::write(MidiFileEdit::mergedIntoOneTrack(band())) },
        { "system exclusive.mid", systemExclusiveHeavy() },
    };
    MciPlayer mci(player);
    for (const auto &[name, bytes] : songs) {
        SCOPED_TRACE(name);
        startThroughCommands(mci, addSong(QString::fromUtf8(name), bytes));
        EXPECT_TRUE(isAudible(next(player, 0.5)));
        next(player, 2 * SongSeconds);
        EXPECT_TRUE(isAudible(next(player, 0.5))) << "it loops";
        mci.sendCommand(u"close midi"_s);
    }
}

// Sends what stderr receives to a file while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved >= 0) {
            fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

TEST_F(FluidSynthPlayerTest, WithoutASoundDeviceItSaysNothing)
{
    // No sound server to reach and, in a container, usually no sound card either.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    const QString song = addSong(u"melody.mid"_s, MidiBytes::melody(MelodyNotes));
    StderrCapture capture;
    {
        FluidSynthPlayer speakers;
        ASSERT_TRUE(speakers.open(song));
        speakers.playLooped();
        speakers.waitUntilReady();
        speakers.stop();
        speakers.close();
    }
    qunsetenv("PULSE_SERVER");
    EXPECT_EQ(capture.text(), QByteArray());
}

// A songs folder full of trouble, played through the whole chain from the song list down to
// the synthesiser.
struct SongFileCase
{
    const char *name;
    QByteArray bytes;
    bool sounds;
    bool taken = true; // by the open command: a song only as silent as its contents
};

TEST_F(FluidSynthPlayerTest, BadSongsFolderPlaysWhatItCanAndNeverBreaks)
{
    const QByteArray melody = MidiBytes::melody(MelodyNotes);
    const std::vector<SongFileCase> cases {
        { "empty.mid", {}, false, false },
        { "truncated.mid", truncated(melody), false },
        { "readme.mid", "This is not a song.\n", false, false },
        { "with  blanks.mid", melody, true },
        { "say \"hi\".mid", melody, true },
        { "back\\slash.mid", melody, true },
        { "canción ñandú 歌.mid", melody, true },
        { "a type x alias y.mid", melody, true },
        { "stop midi.mid", melody, true },
        { "SHOUT.MID", melody, true },
        { ".hidden.mid", melody, true },
    };
    for (const SongFileCase &c : cases) {
        folder.addFile(QString::fromUtf8(c.name), c.bytes);
    }
    folder.addFolder(u"Extra.mid"_s);
    const QString locked = addSong(u"locked.mid"_s, melody);
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Root reads it all the same.
    const bool lockedIsReadable = QFile(locked).open(QIODevice::ReadOnly);

    SongState state { folder.path(), 0, false };
    RandomSource random;
    MciPlayer mci(player);
    RecordingPlayer recorder(&mci);
    SongLibrary library(state, random, recorder);
    library.loadSongList();
    for (int row = 0; row < library.rows().size(); ++row) {
        const QString rowText = library.rows().at(row);
        SCOPED_TRACE(rowText.toStdString());
        recorder.commands.clear();
        const bool started = library.playSongRow(row);
        if (rowText == u"Extra"_s) {
            EXPECT_FALSE(started);
            EXPECT_TRUE(recorder.commands.isEmpty());
            continue;
        }
        EXPECT_TRUE(started);
        bool sounds = lockedIsReadable;
        bool taken = lockedIsReadable;
        for (const SongFileCase &c : cases) {
            if (QString::fromUtf8(c.name).startsWith(rowText + u'.')) {
                sounds = c.sounds;
                taken = c.taken;
            }
        }
        EXPECT_EQ(state.IsPlaying, taken);
        EXPECT_EQ(isAudible(next(player, 0.5)), sounds);
        library.stopSong();
        next(player, StopRampSeconds);
        EXPECT_TRUE(isSilent(next(player, 0.05)));
    }
    EXPECT_EQ(library.rows().size(), qsizetype(cases.size()) + 2);
}

// FluidSynth on its own, playing a song once, as Debian's fluidsynth program would: no
// levelling, no loop.
struct BareSynth
{
    BareSynth(const QByteArray &song, const QString &soundFont, int polyphony, bool effects)
    {
        fluid_settings_setnum(settings, "synth.sample-rate", FluidSynthPlayer::SampleRate);
        fluid_settings_setint(settings, "synth.polyphony", polyphony);
        fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(settings, "synth.reverb.active", effects ? 1 : 0);
        fluid_settings_setint(settings, "synth.chorus.active", effects ? 1 : 0);
        synth = new_fluid_synth(settings);
        hasSoundFont = fluid_synth_sfload(synth, QFile::encodeName(soundFont).constData(), 1)
            != FLUID_FAILED;
        player = new_fluid_player(synth);
        fluid_player_add_mem(player, song.constData(), static_cast<size_t>(song.size()));
        fluid_player_play(player);
    }
    ~BareSynth()
    {
        delete_fluid_player(player);
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    BareSynth(const BareSynth &) = delete;
    BareSynth &operator=(const BareSynth &) = delete;

    bool isPlaying() const { return fluid_player_get_status(player) == FLUID_PLAYER_PLAYING; }
    void render(float *interleaved, int count)
    {
        fluid_synth_write_float(synth, count, interleaved, 0, 2, interleaved, 1, 2);
    }
    void render(float *left, float *right, int count)
    {
        fluid_synth_write_float(synth, count, left, 0, 1, right, 0, 1);
    }

    fluid_settings_t *settings = new_fluid_settings();
    fluid_synth_t *synth = nullptr;
    fluid_player_t *player = nullptr;
    bool hasSoundFont = false;
};

const QString GeneralMidiSoundFont
    = QDir(QString::fromLatin1(FluidSynthPlayer::DefaultSoundFontFolder))
          .filePath(QStringLiteral("default-GM.sf2"));

// Songs of two sections of four seconds each, at 120 beats a minute.
constexpr int SectionBeats = 8;
constexpr double SectionSeconds = 4.0;

MidiFileEdit::Song quietFlute()
{
    return { 1, MidiBytes::TicksPerBeat, { chords(0, 73, 72, SectionBeats, 30) } };
}

MidiFileEdit::Song loudBand()
{
    constexpr int Loud = 120;
    return { 1, MidiBytes::TicksPerBeat,
        { chords(1, 48, 60, SectionBeats, Loud), chords(2, 61, 48, SectionBeats, Loud),
            chords(3, 56, 72, SectionBeats, Loud), chords(9, 0, 36, SectionBeats, Loud) } };
}

// Strings whose expression sinks beat by beat from full to a sixth.
MidiFileEdit::Song fade()
{
    constexpr int Step = 7;
    MidiFileEdit::Song song { 1, MidiBytes::TicksPerBeat,
        { chords(0, 48, 60, 2 * SectionBeats, 100) } };
    MidiFileEdit::Track &track = song.tracks.front();
    for (int beat = 1; beat < 2 * SectionBeats; ++beat) {
        track.events.push_back(
            event(std::uint64_t(beat) * MidiBytes::TicksPerBeat, { 0xB0, 11, 127 - beat * Step }));
    }
    std::stable_sort(track.events.begin(), track.events.end(),
        [](const auto &a, const auto &b) { return a.tick < b.tick; });
    return song;
}

// Decibels of the RMS of both channels between two moments of a stereo render.
double levelBetween(const std::vector<float> &left, const std::vector<float> &right,
    double fromSeconds, double toSeconds)
{
    double sum = 0.0;
    for (int i = frames(fromSeconds); i < frames(toSeconds); ++i) {
        sum += double(left[size_t(i)]) * left[size_t(i)]
            + double(right[size_t(i)]) * right[size_t(i)];
    }
    return 10.0 * std::log10(sum / (2.0 * (frames(toSeconds) - frames(fromSeconds))));
}

struct SectionLevels
{
    double first = 0.0;
    double second = 0.0;
};

// The two sections' levels in a pass starting at the given moment, each away from its edges.
SectionLevels sectionLevels(
    const std::vector<float> &left, const std::vector<float> &right, double passStart)
{
    constexpr double Margin = 0.5;
    return { levelBetween(left, right, passStart + Margin, passStart + SectionSeconds - Margin),
        levelBetween(left, right, passStart + SectionSeconds + Margin,
            passStart + 2 * SectionSeconds - Margin) };
}

struct LevelCase
{
    const char *name;
    MidiFileEdit::Song song;
};

void PrintTo(const LevelCase &level, std::ostream *out)
{
    *out << level.name;
}

class SongLevels : public FluidSynthPlayerTest, public ::testing::WithParamInterface<LevelCase>
{
};

// Levelling brings songs to one loudness; within a song each passage keeps its level against
// the rest as FluidSynth renders it, on the first pass and on the repeats.
TEST_P(SongLevels, KeepTheirOwnDynamicsOnEveryPass)
{
    constexpr double MostDecibelsOff = 3.0;
    constexpr int Passes = 2;
    const QByteArray song = MidiFileEdit::write(GetParam().song);
    // Two synthesisers loading the same sound font at once share its samples, and the render
    // of the first has been seen to sound wrong: the player's is loaded first.
    ASSERT_TRUE(player.waitUntilReady());
    BareSynth bare(song, GeneralMidiSoundFont, FluidSynthPlayer::Polyphony, true);
    ASSERT_TRUE(bare.hasSoundFont);
    std::vector<float> left(size_t(frames(2 * SectionSeconds))), right(left.size());
    bare.render(left.data(), right.data(), int(left.size()));
    const SectionLevels written = sectionLevels(left, right, 0.0);

    ASSERT_TRUE(player.open(addSong(u"song.mid"_s, song)));
    player.playLooped();
    left.assign(size_t(frames(Passes * 2 * SectionSeconds)), 0.0F);
    right.assign(left.size(), 0.0F);
    player.renderFrames(left.data(), right.data(), int(left.size()));
    for (int pass = 0; pass < Passes; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass + 1));
        const SectionLevels played = sectionLevels(left, right, pass * 2 * SectionSeconds);
        std::printf("pass %d: %.1f / %.1f dBFS, as written %.1f / %.1f dBFS\n", pass + 1,
            played.first, played.second, written.first, written.second);
        EXPECT_NEAR(played.second - played.first, written.second - written.first, MostDecibelsOff);
        if (pass > 0) {
            const SectionLevels firstPass = sectionLevels(left, right, 0.0);
            EXPECT_NEAR(played.first, firstPass.first, MostDecibelsOff);
            EXPECT_NEAR(played.second, firstPass.second, MostDecibelsOff);
        }
    }
    EXPECT_LE(std::max(peak(left), peak(right)), LoudnessLeveller::Ceiling * 1.000001F);
}

INSTANTIATE_TEST_SUITE_P(Songs, SongLevels,
    ::testing::Values(
        LevelCase { "QuietThenLoud", MidiFileEdit::oneAfterAnother({ quietFlute(), loudBand() }) },
        LevelCase { "LoudThenQuiet", MidiFileEdit::oneAfterAnother({ loudBand(), quietFlute() }) },
        LevelCase { "Fade", fade() }),
    [](const ::testing::TestParamInfo<LevelCase> &info) { return std::string(info.param.name); });

// Two beats of a violin at a volume of its own and a piano choosing no instrument, then a beat
// of rest in which the song's end fades the violin out, pans it to the left, bends the piano
// and changes it to a trumpet.
QByteArray songChangingItsChannelsAtTheEnd()
{
    constexpr int Beats = 2;
    constexpr std::uint64_t End = (Beats + 1) * MidiBytes::TicksPerBeat;
    // chords() sets the volume and expression and chooses an instrument at the start; keep only
    // the violin's instrument.
    const auto chordsAlone = [](int channel, int program, int root) {
        MidiFileEdit::Track track = chords(channel, program, root, Beats, 100);
        std::erase_if(track.events, [channel](const MidiFileEdit::Event &e) {
            const int status = std::uint8_t(e.bytes.front());
            return status == (0xB0 | channel) || (channel == 1 && status == 0xC1);
        });
        track.endTick = End;
        return track;
    };
    MidiFileEdit::Track violin = chordsAlone(0, 40, 67);
    violin.events.insert(violin.events.begin(), event(0, { 0xB0, 7, 110 }));
    violin.events.push_back(event(End - 1, { 0xB0, 11, 0 }));
    violin.events.push_back(event(End - 1, { 0xB0, 10, 0 }));
    MidiFileEdit::Track piano = chordsAlone(1, 0, 48);
    piano.events.push_back(event(End - 1, { 0xC1, 56 }));
    piano.events.push_back(event(End - 1, { 0xE1, 0, 127 }));
    return MidiFileEdit::write({ 1, MidiBytes::TicksPerBeat, { violin, piano } });
}

TEST_F(FluidSynthPlayerTest, EveryPassStartsAsTheFirstDid)
{
    constexpr double PassSeconds = 1.5;
    constexpr double Compared = 1.0;
    constexpr double MostDecibelsOff = 1.0;
    ASSERT_TRUE(player.open(addSong(u"changes.mid"_s, songChangingItsChannelsAtTheEnd())));
    player.playLooped();
    const std::vector<float> firstPass = next(player, PassSeconds);
    for (int pass = 2; pass <= 3; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const std::vector<float> repeat = next(player, PassSeconds);
        for (const bool right : { false, true }) {
            const auto start = [&](const std::vector<float> &samples) {
                const auto channel = samples.begin() + (right ? long(samples.size() / 2) : 0);
                return rms(std::vector<float>(channel, channel + frames(Compared)));
            };
            std::printf("pass %d, %s: %.1f dB against the first pass\n", pass,
                right ? "right" : "left", 20 * std::log10(start(repeat) / start(firstPass)));
            EXPECT_NEAR(20 * std::log10(start(repeat) / start(firstPass)), 0.0, MostDecibelsOff);
        }
    }
}

#ifdef BRIVANDO_SHIPPED_SONGS_DIR
TEST(ShippedSongs, EachSongSounds)
{
    const QDir songs(QStringLiteral(BRIVANDO_SHIPPED_SONGS_DIR));
    const QStringList names = songs.entryList({ QStringLiteral("*.mid") }, QDir::Files);
    if (names.isEmpty()) {
        GTEST_SKIP() << "no songs in " << BRIVANDO_SHIPPED_SONGS_DIR;
    }
    constexpr double ListenSeconds = 10.0;
    FluidSynthPlayer player(FluidSynthPlayer::Output::Memory);
    MciPlayer mci(player);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(mci.sendCommand(
                      u"open \""_s + songs.filePath(name) + u"\" type mpegvideo alias midi"_s),
            MciPlayer::Success);
        ASSERT_EQ(mci.sendCommand(u"play midi repeat"_s), MciPlayer::Success);
        EXPECT_TRUE(isAudible(next(player, ListenSeconds)));
        mci.sendCommand(u"stop midi"_s);
        mci.sendCommand(u"close midi"_s);
    }
}

std::vector<MidiFileEdit::Song> shippedSongs()
{
    std::vector<MidiFileEdit::Song> songs;
    const QDir folder(QStringLiteral(BRIVANDO_SHIPPED_SONGS_DIR));
    for (const QString &name : folder.entryList({ QStringLiteral("*.mid") }, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            if (auto song = MidiFileEdit::parse(file.readAll())) {
                songs.push_back(std::move(*song));
            }
        }
    }
    return songs;
}

TEST(ShippedSongs, OneAfterAnotherInAFileOfMegabytesTheyPlay)
{
    constexpr qsizetype MiB = 1024 * 1024;
    const std::vector<MidiFileEdit::Song> songs = shippedSongs();
    if (songs.empty()) {
        GTEST_SKIP() << "no songs in " << BRIVANDO_SHIPPED_SONGS_DIR;
    }
    const QByteArray large = MidiFileEdit::repeatedUntil(songs, MiB);
    ASSERT_GE(large.size(), MiB);
    ASSERT_LE(large.size(), FluidSynthPlayer::MaxSongBytes);
    SongFolder folder;
    folder.addFile(QStringLiteral("large.mid"), large);
    FluidSynthPlayer player(FluidSynthPlayer::Output::Memory);
    MciPlayer mci(player);
    startThroughCommands(mci, folder.path() + QStringLiteral("large.mid"));
    EXPECT_TRUE(isAudible(next(player, 3.0)));
    EXPECT_TRUE(isAudible(next(player, 3.0)));
}

// The level of a song's main passages: the RMS of the louder half of its stretches of a few
// seconds. A song that starts softly and builds up is as loud as its build-up.
double mainLevel(const std::vector<float> &samples)
{
    constexpr double WindowSeconds = 3.0;
    const size_t window = 2 * size_t(frames(WindowSeconds));
    std::vector<double> meanSquares;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i) {
            sum += double(samples[i]) * samples[i];
        }
        meanSquares.push_back(sum / double(window));
    }
    std::sort(meanSquares.begin(), meanSquares.end(), std::greater<>());
    const size_t louderHalf = (meanSquares.size() + 1) / 2;
    return std::sqrt(
        std::accumulate(meanSquares.begin(), meanSquares.begin() + long(louderHalf), 0.0)
        / double(louderHalf));
}

TEST(ShippedSongs, SoundAsLoudAsOrdinarySongsAndNothingClips)
{
    constexpr double ListenSeconds = 90.0; // past the build-up of the slowest starting song
    constexpr double MostDecibelsApart = 6.0;
    SongFolder folder;
    std::vector<std::pair<QString, QString>> songs; // name, path
    const QDir shipped(QStringLiteral(BRIVANDO_SHIPPED_SONGS_DIR));
    for (const QString &name : shipped.entryList({ QStringLiteral("*.mid") }, QDir::Files)) {
        songs.emplace_back(name, shipped.filePath(name));
    }
    for (const auto &[name, bytes] : ordinarySongs()) {
        folder.addFile(name + QStringLiteral(".mid"), bytes);
        songs.emplace_back(name, folder.path() + name + QStringLiteral(".mid"));
    }
    FluidSynthPlayer player(FluidSynthPlayer::Output::Memory);
    MciPlayer mci(player);
    double quietest = 1.0;
    double loudest = 0.0;
    for (const auto &[name, path] : songs) {
        SCOPED_TRACE(name.toStdString());
        startThroughCommands(mci, path);
        const std::vector<float> played = next(player, ListenSeconds);
        const double level = mainLevel(played);
        std::printf("%-22s RMS %.3f (%.1f dBFS), peak %.3f\n", qPrintable(name), level,
            20 * std::log10(level), peak(played));
        EXPECT_LT(peak(played), 1.0F) << "clips";
        quietest = std::min(quietest, level);
        loudest = std::max(loudest, level);
        mci.sendCommand(u"close midi"_s);
    }
    EXPECT_LE(20 * std::log10(loudest / quietest), MostDecibelsApart);
}

// Two bare synthesisers playing the same song side by side, one with the player's polyphony
// and one with plenty, and without effects, which would only blur the comparison.
class PolyphonyComparison
{
public:
    PolyphonyComparison(const QByteArray &song, const QString &soundFont)
        : m_limited(song, soundFont, FluidSynthPlayer::Polyphony, false)
        , m_ample(song, soundFont, AmplePolyphony, false)
    { }

    bool hasSoundFont() const { return m_limited.hasSoundFont && m_ample.hasSoundFont; }

    // Plays both to the end of the song and its last release; returns how far below the song
    // what the limited one lost lies, in decibels, in the second where the loss is greatest:
    // a dense passage cut short is heard, however long the song is around it.
    double lossDecibels()
    {
        constexpr int BlockFrames = 64; // FluidSynth's own: voices change only between them
        constexpr double ReleaseSeconds = 3.0;
        const int blocksPerWindow = frames(1.0) / BlockFrames;
        std::array<float, 2 * BlockFrames> limited {}, ample {};
        double worst = decibels(0.0, 0.0);
        double songEnergy = 0.0;
        double lossEnergy = 0.0;
        int releaseBlocks = frames(ReleaseSeconds) / BlockFrames;
        for (int block = 1; m_ample.isPlaying() || releaseBlocks-- > 0; ++block) {
            m_limited.render(limited.data(), BlockFrames);
            m_ample.render(ample.data(), BlockFrames);
            for (size_t i = 0; i < ample.size(); ++i) {
                songEnergy += double(ample[i]) * ample[i];
                lossEnergy += double(ample[i] - limited[i]) * (ample[i] - limited[i]);
            }
            m_peakVoices
                = std::max(m_peakVoices, fluid_synth_get_active_voice_count(m_ample.synth));
            if (block % blocksPerWindow == 0) {
                worst = std::max(worst, decibels(lossEnergy, songEnergy));
                songEnergy = lossEnergy = 0.0;
            }
        }
        return worst;
    }

    int peakVoices() const { return m_peakVoices; }

private:
    // Where the song is silent there is nothing to lose.
    static double decibels(double energy, double reference)
    {
        constexpr double Floor = 1e-30;
        constexpr double Nothing = -300.0;
        return reference > Floor ? 10.0 * std::log10(std::max(energy, Floor) / reference) : Nothing;
    }

    static constexpr int AmplePolyphony = 1024;

    BareSynth m_limited;
    BareSynth m_ample;
    int m_peakVoices = 0;
};

QStringList shippedSongNames()
{
    return QDir(QStringLiteral(BRIVANDO_SHIPPED_SONGS_DIR))
        .entryList({ QStringLiteral("*.mid") }, QDir::Files);
}

} // namespace

// Song names in test listings, rather than their bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << text.toStdString();
}
QT_END_NAMESPACE

namespace {

class ShippedSong : public ::testing::TestWithParam<QString>
{
};

TEST_P(ShippedSong, LosesNothingAudibleToThePolyphony)
{
    // When every voice is busy FluidSynth ends the quietest of the fading ones; what those
    // would still have added must stay far below hearing next to the song.
    constexpr double MostLossDecibels = -50.0;
    QFile file(QDir(QStringLiteral(BRIVANDO_SHIPPED_SONGS_DIR)).filePath(GetParam()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    PolyphonyComparison comparison(file.readAll(),
        QDir(QString::fromLatin1(FluidSynthPlayer::DefaultSoundFontFolder))
            .filePath(QStringLiteral("default-GM.sf2")));
    if (!comparison.hasSoundFont()) {
        GTEST_SKIP() << "no General MIDI sound font";
    }
    const double loss = comparison.lossDecibels();
    RecordProperty("peakVoices", comparison.peakVoices());
    std::printf("%s: at most %d voices, loss %.1f dB\n", qPrintable(GetParam()),
        comparison.peakVoices(), loss);
    EXPECT_LE(loss, MostLossDecibels);
}

INSTANTIATE_TEST_SUITE_P(Songs, ShippedSong, ::testing::ValuesIn(shippedSongNames()),
    [](const ::testing::TestParamInfo<QString> &info) {
        std::string name;
        for (const QChar c : info.param.section(QLatin1Char('.'), 0, 0)) {
            name += c.isLetterOrNumber() ? c.toLatin1() : '_';
        }
        return name;
    });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ShippedSong);
#endif

} // namespace
