/*
 * Plays small generated songs through the FluidSynth player and judges what comes out by its
 * loudness. The player renders into memory here, so a test pulls exactly as many seconds as it
 * asks for with next() and time moves only as audio is pulled. A test opens a song, starts it
 * looped, listens, and after a stop throws away the length of the stop ramp before it expects
 * silence. One test goes through the song library and the text commands instead of calling the
 * player directly, and one uses the real audio output to see what is printed when there is no
 * device.
 */
#include "MidiBytes.h"
#include "RecordingPlayer.h"
#include "RenderedAudio.h"
#include "SongFolder.h"

#include "music/SongLibrary.h"
#include "platform/FluidSynthPlayer.h"
#include "platform/MciCommandText.h"
#include "platform/MciPlayer.h"
#include "platform/RandomSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace RenderedAudio;

namespace {

constexpr int MelodyNotes = 2; // one second
// Has to be changed together with MelodyNotes, since the loop test finds the end of the song by
// it.
constexpr double MelodySeconds = 1.0;

// An end of track with a one-byte delta time takes four bytes, so cutting five removes it and a
// byte of what stands before it, while the length in the track's header still counts them.
QByteArray truncated(const QByteArray &song)
{
    return song.left(song.size() - 5);
}

// A bare header of 14 bytes: id and length take four each, then format, track count and division
// two each. The count is big-endian in bytes 10 and 11, so clearing byte 11 makes it zero for any
// count below 256.
QByteArray zeroTrackSong()
{
    QByteArray song = MidiBytes::emptySong();
    song.truncate(14);
    song[11] = 0; // no tracks
    return song;
}

// Each test gets its own folder and player. The player is declared last and so is destroyed first,
// before the folder its songs lie in.
class FluidSynthPlayerTest : public ::testing::Test
{
protected:
    // Gives back the path to hand to open(). The name is appended as it is, so the folder's path
    // has to end in a separator.
    QString addSong(const QString &name, const QByteArray &bytes)
    {
        folder.addFile(name, bytes);
        return folder.path() + name;
    }

    SongFolder folder;
    FluidSynthPlayer player { FluidSynthPlayer::Output::Memory };
};

TEST_F(FluidSynthPlayerTest, FindsTheGeneralMidiSoundFont)
{
    EXPECT_TRUE(player.waitUntilReady());
}

TEST_F(FluidSynthPlayerTest, SongSoundsLoopsWithoutAGapAndStopsAtOnce)
{
    ASSERT_TRUE(player.open(addSong("melody.mid", MidiBytes::melody(MelodyNotes))));
    player.playLooped();
    EXPECT_TRUE(isAudible(next(player, 0.5)));
    // Brings the listening to 1.0 s, the end of the song, so that the next tenth of a second falls
    // on the start of the second round and would catch a pause there.
    next(player, MelodySeconds - 0.5);
    EXPECT_TRUE(isAudible(next(player, 0.1))) << "the loop starts again at once";
    next(player, 2.0);
    // By now 0.5 + 0.5 + 0.1 + 2.0 = 3.1 s have been pulled.
    EXPECT_TRUE(isAudible(next(player, 0.5))) << "still playing three times its length in";
    player.stop();
    next(player, StopRampSeconds);
    const std::vector<float> afterStop = next(player, 0.05);
    EXPECT_TRUE(isSilent(afterStop)) << "peak " << peak(afterStop);
    // Stopping keeps the song open, so no second open() is needed, unlike after close().
    player.playLooped();
    EXPECT_TRUE(isAudible(next(player, 0.5))) << "play after stop starts again";
    player.close();
    next(player, StopRampSeconds);
    EXPECT_TRUE(isSilent(next(player, 0.05)));
}

TEST_F(FluidSynthPlayerTest, SongAskedForBeforeTheSoundFontIsReadyStarts)
{
    FluidSynthPlayer fresh(FluidSynthPlayer::Output::Memory);
    // No waitUntilReady() comes first, so the request may arrive while the sound font is still
    // loading.
    ASSERT_TRUE(fresh.open(addSong("early.mid", MidiBytes::melody(MelodyNotes))));
    fresh.playLooped();
    EXPECT_TRUE(isAudible(next(fresh, 0.5)));
}

TEST_F(FluidSynthPlayerTest, OpenRefusesWhatIsNoMidiFile)
{
    folder.addFolder("Extra.mid");
    // A file of no bytes, one of plain text, a path where nothing exists, and a folder that merely
    // has a song's ending.
    const QStringList refused { addSong("empty.mid", {}), addSong("text.mid", "just some text\n"),
        folder.path() + "missing.mid", folder.path() + "Extra.mid" };
    for (const QString &path : refused) {
        EXPECT_FALSE(player.open(path)) << path.toStdString();
    }
}

TEST_F(FluidSynthPlayerTest, SongsThatCannotLoopStaySilentAndLeaveThePlayerWorking)
{
    // Looped as they are, these would spin FluidSynth's player for ever.
    const std::vector<std::pair<const char *, QByteArray>> songs {
        { "truncated.mid", truncated(MidiBytes::melody(MelodyNotes)) },
        { "no length.mid", MidiBytes::emptySong() },
        { "no tracks.mid", zeroTrackSong() },
    };
    for (const auto &[name, bytes] : songs) {
        SCOPED_TRACE(name);
        // These files pass open(), unlike those of the test before, so only the silence shows that
        // they were not played.
        ASSERT_TRUE(player.open(addSong(name, bytes)));
        player.playLooped();
        EXPECT_FALSE(isAudible(next(player, 3.0)));
        player.close();
    }
    // The same player that was given the three bad songs has to play a good one afterwards.
    ASSERT_TRUE(player.open(addSong("good.mid", MidiBytes::melody(MelodyNotes))));
    player.playLooped();
    EXPECT_TRUE(isAudible(next(player, 0.5)));
}

TEST_F(FluidSynthPlayerTest, WithoutASoundFontItStaysSilent)
{
    QTemporaryDir noSoundFonts;
    // An empty folder to search leaves no sound font to find, even on a machine that has one
    // installed.
    FluidSynthPlayer silent(FluidSynthPlayer::Output::Memory, noSoundFonts.path());
    EXPECT_FALSE(silent.waitUntilReady());
    ASSERT_TRUE(silent.open(addSong("melody.mid", MidiBytes::melody(MelodyNotes))));
    silent.playLooped();
    const std::vector<float> played = next(silent, 0.5);
    EXPECT_TRUE(isSilent(played)) << "peak " << peak(played);
}

// Sends what stderr receives to a file while it lives.
class StderrCapture
{
public:
    // Works on the file descriptor, so that it also catches what C libraries print. Flushing first
    // sends text buffered earlier to the real stderr, and the duplicate keeps that one open for
    // restore().
    StderrCapture()
    {
        m_file.open();
        fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    // Ends the capture before reading, which also flushes the last text into the file. The
    // descriptors share one file offset, which the writes moved to the end, hence the seek.
    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    // Runs from both text() and the destructor; m_saved turns -1 after the first time, so the
    // second does nothing. The flush has to come while the descriptor still leads to the file.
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
    const QString song = addSong("melody.mid", MidiBytes::melody(MelodyNotes));
    // Begins before the player exists and is read after its block has ended, so messages from its
    // construction and destruction count too.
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
};

TEST_F(FluidSynthPlayerTest, BadSongsFolderPlaysWhatItCanAndNeverBreaks)
{
    const QByteArray melody = MidiBytes::melody(MelodyNotes);
    const std::vector<SongFileCase> cases {
        { "empty.mid", {}, false },
        { "truncated.mid", truncated(melody), false },
        { "readme.mid", "This is not a song.\n", false },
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
        folder.addFile(c.name, c.bytes);
    }
    folder.addFolder("Extra.mid");
    const QString locked = addSong("locked.mid", melody);
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // Root reads it all the same.
    const bool lockedIsReadable = QFile(locked).open(QIODevice::ReadOnly);

    SongState state { folder.path(), 0, false };
    RandomSource random;
    // Commands go from the library to the recorder, on to the MCI layer and from there to the
    // player that renders.
    MciPlayer mci(player);
    RecordingPlayer recorder(&mci);
    SongLibrary library(state, random, recorder);
    library.LoadSongList();
    for (int row = 0; row < library.rows().size(); ++row) {
        const QString rowText = library.rows().at(row);
        SCOPED_TRACE(rowText.toStdString());
        recorder.commands.clear();
        const bool started = library.PlaySongRow(row);
        if (rowText == "Extra") {
            EXPECT_FALSE(started);
            EXPECT_TRUE(recorder.commands.isEmpty());
            continue;
        }
        EXPECT_TRUE(started);
        EXPECT_TRUE(state.IsPlaying);
        // Stands for locked.mid, the one playable row that is not among the cases; the loop
        // replaces it for the others.
        bool sounds = lockedIsReadable;
        for (const SongFileCase &c : cases) {
            // Rows show the name without its ending, so "SHOUT" has to match "SHOUT.MID"; the
            // added dot keeps a row from matching a longer name.
            if (QString::fromUtf8(c.name).startsWith(rowText + '.')) {
                sounds = c.sounds;
            }
        }
        EXPECT_EQ(isAudible(next(player, 0.5)), sounds);
        library.DetenerReproduccion();
        next(player, StopRampSeconds);
        EXPECT_TRUE(isSilent(next(player, 0.05)));
    }
    // The eleven cases, the folder Extra.mid and locked.mid make 13 rows.
    EXPECT_EQ(library.rows().size(), qsizetype(cases.size()) + 2);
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
        ASSERT_EQ(mci.sendCommand("open " + MciCommandText::quoted(songs.filePath(name))
                      + " type mpegvideo alias midi"),
            MciPlayer::Success);
        ASSERT_EQ(mci.sendCommand("play midi repeat"), MciPlayer::Success);
        EXPECT_TRUE(isAudible(next(player, ListenSeconds)));
        // Frees the alias, which the next song is opened under again.
        mci.sendCommand("stop midi");
        mci.sendCommand("close midi");
    }
}
#endif

} // namespace
