/*
 * Checks that the shipped loudness table agrees with a live measurement, and that a lookup hits
 * only for the same song bytes under the same sound font identity. The tests on shipped songs
 * share a fixture that sets up a synthesiser session, and they are built only where the songs'
 * folder is defined. The last two tests call the table's static functions directly and need
 * neither.
 */
#include "midi/KnownLoudness.h"
#include "midi/FluidSynthPlayer.h"
#include "midi/FluidSynthSession.h"
#include "midi/SongFile.h"

#include <QDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

// A session of the player's own making, set up on this thread as the build's table maker sets
// up its own.
class MeasuringSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!session.setUp()) {
            GTEST_SKIP() << "no FluidSynth or no General MIDI sound font";
        }
    }
    // GoogleTest runs this even after SetUp() skipped the test, so tearDown() must cope with a
    // session whose setUp() returned false.
    void TearDown() override { session.tearDown(); }

    FluidSynthSession session { FluidSynthSession::Output::Memory,
        QString::fromLatin1(FluidSynthPlayer::DefaultSoundFontFolder) };
};

} // namespace

#ifdef BRIVANDO_SHIPPED_SONGS_DIR
TEST_F(MeasuringSession, TheBuiltTableHoldsWhatTheLiveMeasureFindsForEveryShippedSong)
{
    const KnownLoudness known = KnownLoudness::shipped(session.soundFontIdentity());
    const QDir songs(QStringLiteral(BRIVANDO_SHIPPED_SONGS_DIR));
    const QStringList names = songs.entryList({ QStringLiteral("*.mid") }, QDir::Files);
    // With no songs the loop below would pass without comparing anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = songs.filePath(name);
        const std::optional<float> measured = session.measureLoudness(path);
        ASSERT_TRUE(measured.has_value());
        // Compares exactly, without a tolerance, so the table must keep the float's full
        // precision. A song missing from the table gives an empty optional and fails too.
        EXPECT_EQ(known.of(*SongFile::read(path)), measured);
    }
}

TEST_F(MeasuringSession, AnEditedSongOrAnotherSoundFontIsMeasuredAnew)
{
    const QDir songs(QStringLiteral(BRIVANDO_SHIPPED_SONGS_DIR));
    const QByteArray song
        = *SongFile::read(songs.filePath(songs.entryList({ QStringLiteral("*.mid") }).first()));
    const KnownLoudness known = KnownLoudness::shipped(session.soundFontIdentity());
    // Unless the unedited song is found, the misses expected below would prove nothing.
    ASSERT_TRUE(known.of(song).has_value());

    QByteArray edited = song;
    // Flips the lowest bit of one byte, 0x40 to 0x41 for instance, so the length stays the same
    // and only the content differs.
    edited[edited.size() - 5] = char(edited[edited.size() - 5] ^ 1);
    EXPECT_FALSE(known.of(edited).has_value());

    QTemporaryFile otherSoundFont;
    ASSERT_TRUE(otherSoundFont.open());
    otherSoundFont.write("RIFF");
    // Closing flushes the bytes to disk, where identity() can find them by file name; the file
    // itself lasts until the object is destroyed.
    otherSoundFont.close();
    const QByteArray otherIdentity = KnownLoudness::identity(otherSoundFont.fileName(), "2.3.1");
    EXPECT_NE(otherIdentity, session.soundFontIdentity());
    EXPECT_FALSE(KnownLoudness::shipped(otherIdentity).of(song).has_value());
    // An empty identity is what identity() returns for a sound font that is gone, so it must match
    // no table.
    EXPECT_FALSE(KnownLoudness::shipped(QByteArray()).of(song).has_value());
}
#endif

TEST(KnownLoudness, TheSameSongsMakeTheSameTableInAnyOrder)
{
    const std::pair<QByteArray, float> first { "MThd first", 0.0125F };
    const std::pair<QByteArray, float> second { "MThd second", 0.25F };
    const QByteArray identity = "sound font";
    EXPECT_EQ(KnownLoudness::tableText(identity, { first, second }),
        KnownLoudness::tableText(identity, { second, first }));
}

TEST(KnownLoudness, TheIdentityTellsFluidSynthVersionsApart)
{
    QTemporaryFile soundFont;
    ASSERT_TRUE(soundFont.open());
    soundFont.write("RIFF");
    soundFont.close();
    // The file is the same in both calls, so only the version can make the identities differ.
    EXPECT_NE(KnownLoudness::identity(soundFont.fileName(), "2.3.1"),
        KnownLoudness::identity(soundFont.fileName(), "2.3.2"));
    EXPECT_TRUE(
        KnownLoudness::identity(soundFont.fileName() + QStringLiteral("-gone"), "2.3.1").isEmpty());
}
