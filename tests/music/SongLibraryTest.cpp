/*
 * Checks how a song library turns a folder into rows, which song a command starts, what it writes
 * to the song state and which command strings it sends. A test puts files in a folder, loads the
 * list, gives a command, then compares the state and the recorded strings with what it expects.
 * The library works on the state, random source and player handed to it, so the tests read results
 * from those same objects. Random picks are predicted by a second generator built from the same
 * seed, which has to make the same draws in the same order to stay in step.
 */
#include "RecordingPlayer.h"
#include "SongFolder.h"

#include "music/CommandPlayer.h"
#include "music/SongLibrary.h"
#include "platform/RandomSource.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QScopeGuard>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace {

constexpr std::uint64_t Seed = 20261215;

// The commands that start a song whose path holds no quote or backslash.
QStringList startCommands(const QString &path)
{
    // The path goes between the quotes as it is, so names that need escaping are checked
    // separately. Whole lists are compared, so stop and close are expected first even when nothing
    // was playing, and the open command sits at index 2.
    return { u"stop midi"_s, u"close midi"_s,
        u"open \""_s + path + u"\" type mpegvideo alias midi"_s, u"play midi repeat"_s };
}

// CommandCases copies this list while it is being built. Objects at namespace scope in one file
// are initialised in order of definition, so this has to stay above that table.
const QStringList StopCommands { u"stop midi"_s, u"close midi"_s };

class SongLibraryTest : public ::testing::Test
{
protected:
    // Points the state at the folder before reading it. Files have to be added before this call to
    // appear in the rows it reads.
    SongLibrary &load()
    {
        state.SongsFolder = folder.path();
        library.loadSongList();
        return library;
    }

    QStringList startCommandsFor(const QString &fileName) const
    {
        // The folder's path already ends in a separator, so the file name is joined on directly.
        return startCommands(folder.path() + fileName);
    }

    SongFolder folder;
    SongState state;
    RandomSource random { [] { return Seed; } };
    RandomSource twin { [] { return Seed; } }; // draws what random will draw
    RecordingPlayer player;
    // Declared last because members are initialised in order of declaration, and this one is built
    // from the three above.
    SongLibrary library { state, random, player };
};

TEST_F(SongLibraryTest, RowsAreFileNamesWithoutTheLastExtension)
{
    folder.addFile(u"Tema.Uno.mid"_s);
    folder.addFile(u"SONG.MID"_s);
    folder.addFile(u".hidden.mid"_s);
    folder.addFile(u"blank name.Mid"_s);
    // A folder whose name ends in .mid gets a row too. The three files after it must not: the last
    // extension has to be exactly mid, in either case.
    folder.addFolder(u"Extra.mid"_s);
    folder.addFile(u"notes.txt"_s);
    folder.addFile(u"long.midi"_s);
    folder.addFile(u"old.mid.bak"_s);
    QStringList rows = load().rows();
    // This sort goes by character code, so the dot comes first and lower-case "blank name" last.
    // The library's own order is left to the next test.
    rows.sort();
    EXPECT_EQ(rows,
        (QStringList { u".hidden"_s, u"Extra"_s, u"SONG"_s, u"Tema.Uno"_s, u"blank name"_s }));
}

TEST_F(SongLibraryTest, RowsAreInNameOrderWithoutRegardToCase)
{
    // The two spellings of "amazing grace" are separate files only where the file system tells
    // case apart. They also show how a tie is settled: the capitalised name comes first.
    for (const QString &name :
        { u"Sakura.mid"_s, u"minuet.mid"_s, u"Scarborough.mid"_s, u"La Cucaracha.mid"_s,
            u"amazing grace.mid"_s, u"Amazing Grace.mid"_s, u"Étude.mid"_s, u"Zither.mid"_s }) {
        folder.addFile(name);
    }
    // Letters with accents sort by the player's language.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The default locale is shared by the whole process, so it is put back when the test ends,
    // even after a failure. The guard refers to the saved locale, which is declared earlier and so
    // outlives it.
    const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
    // By character code É would come after Z; in English it sorts as an E, between "amazing grace"
    // and "La Cucaracha".
    EXPECT_EQ(load().rows(),
        (QStringList { u"Amazing Grace"_s, u"amazing grace"_s, u"Étude"_s, u"La Cucaracha"_s,
            u"minuet"_s, u"Sakura"_s, u"Scarborough"_s, u"Zither"_s }));
}

TEST_F(SongLibraryTest, MissingOrEmptyFolderStartsNothing)
{
    for (const bool folderExists : { true, false }) {
        SCOPED_TRACE(folderExists ? "empty folder" : "missing folder");
        SongState songs;
        songs.SongsFolder = folderExists ? folder.path() : folder.path() + u"missing/"_s;
        RandomSource draws([] { return Seed; });
        RecordingPlayer commands;
        SongLibrary songLibrary(songs, draws, commands);
        songLibrary.loadSongList();
        songLibrary.playRandomSong();
        EXPECT_TRUE(songLibrary.rows().isEmpty());
        EXPECT_TRUE(commands.commands.isEmpty());
        EXPECT_EQ(songs.CurrentSong, 0);
        EXPECT_FALSE(songs.IsPlaying);
        // With no rows there is no text at all, unlike a loaded list with nothing playing, which
        // gives "(none)".
        EXPECT_FALSE(songLibrary.nowPlayingText());
    }
}

TEST_F(SongLibraryTest, StartUpSongIsARandomRowPlayedInLoop)
{
    for (const QString &name : { u"d.mid"_s, u"B.mid"_s, u"c.mid"_s, u"a.mid"_s }) {
        folder.addFile(name);
    }
    load().playRandomSong();
    // The bound has to be the number of rows, here 4, for the twin to give the row the library
    // drew.
    const int expected = twin.below(4);
    EXPECT_EQ(state.CurrentSong, expected);
    EXPECT_TRUE(state.IsPlaying);
    // The draw picks a row of the ordered list.
    const QStringList ordered { u"a.mid"_s, u"B.mid"_s, u"c.mid"_s, u"d.mid"_s };
    EXPECT_EQ(player.commands, startCommandsFor(ordered.at(expected)));
}

TEST_F(SongLibraryTest, SingleSongIsAlwaysTheStartUpSong)
{
    folder.addFile(u"only.mid"_s);
    load().playRandomSong();
    EXPECT_EQ(state.CurrentSong, 0);
    EXPECT_EQ(player.commands, startCommandsFor(u"only.mid"_s));
}

TEST_F(SongLibraryTest, StartUpPickOfAFolderStartsInSilence)
{
    folder.addFolder(u"Extra.mid"_s);
    load().playRandomSong();
    // The folder counts as a row and can be drawn, but it is no file to open, so not even stop and
    // close are sent.
    EXPECT_EQ(state.CurrentSong, 0);
    EXPECT_FALSE(state.IsPlaying);
    EXPECT_TRUE(player.commands.isEmpty());
}

// A song the player cannot take is never counted as playing, and the player who asked for it
// is told the file and why; every command is still sent.
struct RefusedSong
{
    int error; // the player's answer to every command
    // Only the middle of the message: the test puts the file name before it and the full stop
    // after it.
    const char *why;
};

TEST_F(SongLibraryTest, ASongThePlayerRefusesIsNotPlayingAndTheReasonIsGiven)
{
    // The last answer is a bare number without a reason of its own, so it gets the general one.
    const std::vector<RefusedSong> cases {
        { PlayerError::NotAMidiFile, "it is not a MIDI file" },
        { PlayerError::EmptyFile, "the file is empty" },
        { PlayerError::FileTooLarge, "the file is too large to be a song" },
        { PlayerError::FileCannotBeOpened, "the file cannot be read" },
        { 263, "the music player cannot play it" },
    };
    folder.addFile(u"notes.mid"_s);
    load();
    // With one song in the list all three commands end at row 0, so one expected message serves
    // them all.
    const std::vector<std::pair<const char *, std::function<SongLibrary::Refusal()>>> commands {
        { "Play", [this] { return library.playChosenRow(0); } },
        { "Play/Restart Default Song", [this] { return library.playDefaultSong(); } },
        { "Play Random Song", [this] { return library.playRandomSong(); } },
    };
    for (const RefusedSong &refused : cases) {
        for (const auto &[command, play] : commands) {
            SCOPED_TRACE(std::string(command) + ", answer " + std::to_string(refused.error));
            // A start that succeeds comes first. Otherwise IsPlaying could be false from the pass
            // before, and finding it false at the end would prove nothing.
            player.failWith = 0;
            library.playChosenRow(0);
            ASSERT_TRUE(state.IsPlaying);
            // Drops the commands of the successful start, leaving just those of the refused one to
            // compare.
            player.commands.clear();
            player.failWith = refused.error;
            // The message names the file with its extension, not the row. For an empty file it
            // reads: The song “notes.mid” cannot be played: the file is empty.
            EXPECT_EQ(play(),
                std::optional<QString>(u"The song \u201cnotes.mid\u201d cannot be played: "_s
                    + QString::fromUtf8(refused.why) + u'.'));
            EXPECT_EQ(player.commands, startCommandsFor(u"notes.mid"_s));
            EXPECT_FALSE(state.IsPlaying);
            EXPECT_EQ(library.nowPlayingText(), std::optional<QString>(u"Now playing: (none)"_s));
        }
    }
}

TEST_F(SongLibraryTest, ASongThatPlaysIsNamedAndNothingIsToldAboutIt)
{
    folder.addFile(u"notes.mid"_s);
    load();
    EXPECT_EQ(library.playRandomSong(), std::nullopt);
    EXPECT_TRUE(state.IsPlaying);
    EXPECT_EQ(library.nowPlayingText(), std::optional<QString>(u"Now playing: notes"_s));
    library.stopSong();
    EXPECT_FALSE(state.IsPlaying);
}

TEST_F(SongLibraryTest, AStartUpPickThePlayerRefusesIsNeverNamedAsPlaying)
{
    folder.addFile(u"notes.mid"_s);
    player.failWith = PlayerError::NotAMidiFile;
    load().playRandomSong();
    EXPECT_EQ(player.commands, startCommandsFor(u"notes.mid"_s));
    EXPECT_FALSE(state.IsPlaying);
    EXPECT_EQ(library.nowPlayingText(), std::optional<QString>(u"Now playing: (none)"_s));
}

TEST_F(SongLibraryTest, FileOfARowIsFoundWithoutRegardToCase)
{
    folder.addFile(u"SONG.MID"_s);
    load();
    ASSERT_EQ(library.rows(), QStringList { u"SONG"_s });
    EXPECT_TRUE(library.playSongRow(0));
    // The row has lost its extension, so the library has to find the file again and send the name
    // as the disk spells it, not "SONG.mid".
    EXPECT_EQ(player.commands, startCommandsFor(u"SONG.MID"_s));
}

TEST_F(SongLibraryTest, AwkwardNamesReachThePlayerAsOnePath)
{
    // Each file name and how the open command spells it.
    const std::map<QString, QString> names {
        { u"with blanks.mid"_s, u"with blanks.mid"_s },
        { u"a type x alias y.mid"_s, u"a type x alias y.mid"_s },
        { uR"(say "hi".mid)"_s, uR"(say \"hi\".mid)"_s },
        { uR"(back\slash.mid)"_s, uR"(back\\slash.mid)"_s },
        { u"canción ñandú 歌.mid"_s, u"canción ñandú 歌.mid"_s },
        { u"100% %1 %2.mid"_s, u"100% %1 %2.mid"_s },
    };
    // A bare quote would end the path early, so quotes and backslashes gain a backslash. Percent
    // signs and %1 have to come through unchanged, which repeated use of QString::arg would not
    // ensure.
    for (const auto &[name, spelt] : names) {
        folder.addFile(name);
    }
    load();
    for (int row = 0; row < library.rows().size(); ++row) {
        player.commands.clear();
        ASSERT_TRUE(library.playSongRow(row));
        // Rows are in the library's order, not the map's, so the spelling is looked up by name.
        // Adding ".mid" restores the key because all these names end in lower case.
        const QString name = library.rows().at(row) + u".mid"_s;
        EXPECT_EQ(player.commands.at(2).toStdString(),
            (u"open \""_s + folder.path() + names.at(name) + u"\" type mpegvideo alias midi"_s)
                .toStdString());
    }
}

// The song state before a command and what the command must leave.
struct CommandCase
{
    const char *name;
    int currentBefore;
    bool playingBefore;
    std::function<void(SongLibrary &)> command;
    // Runs between loading and the command, so a file can vanish while its row stays listed. Left
    // empty when nothing is to change.
    std::function<void(SongFolder &, const QStringList &rows)> afterLoading;
    int currentAfter; // DrawnRow: whatever the random draw gave
    bool playingAfter;
    QStringList commandsAfter; // "<row>" stands for the four start commands of that row
};

// Differs from real rows and from -1, which the table uses for no row selected.
constexpr int DrawnRow = -100;
const QStringList NoCommands;

// The rows are a, b and c, numbered 0 to 2. A chosen row whose file is missing leaves the state
// alone, whereas a random pick of one still moves the current song; in both cases the song that
// was playing goes on.
const std::vector<CommandCase> CommandCases {
    { "Play on a selected row whose file exists", 0, false,
        [](SongLibrary &l) { l.playChosenRow(2); }, {}, 2, true, { u"<2>"_s } },
    { "Play with no row selected", 1, true, [](SongLibrary &l) { l.playChosenRow(-1); }, {}, 1,
        true, NoCommands },
    { "Play on a selected row whose file is missing", 1, true,
        [](SongLibrary &l) { l.playChosenRow(2); },
        [](SongFolder &f, const QStringList &rows) { f.remove(rows.at(2) + u".mid"_s); }, 1, true,
        NoCommands },
    { "Play/Restart Default Song", 1, false, [](SongLibrary &l) { l.playDefaultSong(); }, {}, 1,
        true, { u"<1>"_s } },
    { "Play/Restart Default Song after its file went", 1, false,
        [](SongLibrary &l) { l.playDefaultSong(); },
        [](SongFolder &f, const QStringList &rows) { f.remove(rows.at(1) + u".mid"_s); }, 1, false,
        NoCommands },
    { "Play Random Song", 1, false, [](SongLibrary &l) { l.playRandomSong(); }, {}, DrawnRow, true,
        { u"<drawn>"_s } },
    { "Play Random Song whose file is missing", 1, true, [](SongLibrary &l) { l.playRandomSong(); },
        [](SongFolder &f, const QStringList &rows) {
            // Removes all the files, so whichever row is drawn has none.
            for (const QString &row : rows) {
                f.remove(row + u".mid"_s);
            }
        },
        DrawnRow, true, NoCommands },
    { "Stop Song", 1, true, [](SongLibrary &l) { l.stopSong(); }, {}, 1, false, StopCommands },
    { "Stop Song with nothing playing", 2, false, [](SongLibrary &l) { l.stopSong(); }, {}, 2,
        false, StopCommands },
};

TEST_F(SongLibraryTest, EachCommandChangesTheSongStateAsSpecified)
{
    for (const CommandCase &c : CommandCases) {
        SCOPED_TRACE(c.name);
        // Folder, state, generators and player are new for each case, so no draw or command
        // carries over from the case before.
        SongFolder songs;
        for (const QString &name : { u"a.mid"_s, u"b.mid"_s, u"c.mid"_s }) {
            songs.addFile(name);
        }
        SongState songState { songs.path(), c.currentBefore, c.playingBefore };
        RandomSource draws([] { return Seed; });
        RandomSource drawsTwin([] { return Seed; });
        RecordingPlayer commands;
        SongLibrary songLibrary(songState, draws, commands);
        songLibrary.loadSongList();
        const QStringList rows = songLibrary.rows();
        // Calling an empty std::function throws, so cases without this step skip it.
        if (c.afterLoading) {
            c.afterLoading(songs, rows);
        }
        c.command(songLibrary);

        const int drawn = drawsTwin.below(static_cast<int>(rows.size()));
        EXPECT_EQ(songState.CurrentSong, c.currentAfter == DrawnRow ? drawn : c.currentAfter);
        EXPECT_EQ(songState.IsPlaying, c.playingAfter);
        QStringList expected;
        for (const QString &entry : c.commandsAfter) {
            // Tested before the general form because it starts with '<' too, and its "d" would be
            // read as row 0.
            if (entry == u"<drawn>"_s) {
                expected += startCommands(songs.path() + rows.at(drawn) + u".mid"_s);
            } else if (entry.startsWith(u'<')) {
                // Takes the one character after '<', so "<2>" gives row 2; a row number of two
                // digits would be cut short.
                expected
                    += startCommands(songs.path() + rows.at(entry.mid(1, 1).toInt()) + u".mid"_s);
            } else {
                expected += entry;
            }
        }
        EXPECT_EQ(commands.commands, expected);
    }
}

TEST_F(SongLibraryTest, EmptyListCommandsStartNothing)
{
    load();
    state.CurrentSong = 0;
    library.playDefaultSong();
    EXPECT_TRUE(player.commands.isEmpty());
    state.CurrentSong = 5; // only to see the draw write it
    library.playRandomSong();
    // Drawing from an empty list gives 0, which replaces the 5 although nothing is started.
    EXPECT_EQ(state.CurrentSong, 0);
    EXPECT_FALSE(state.IsPlaying);
    EXPECT_TRUE(player.commands.isEmpty());
}

TEST_F(SongLibraryTest, RandomDrawsAdvanceTheGeneratorEvenWithAnEmptyList)
{
    load().playRandomSong();
    // Matches the draw the library made on the empty list. Had it made none, the twin would be one
    // draw ahead and the next numbers would be expected to differ.
    twin.below(0);
    EXPECT_EQ(random.below(1000), twin.below(1000));
}

TEST_F(SongLibraryTest, RandomSongWithASingleSongRestartsIt)
{
    folder.addFile(u"only.mid"_s);
    load();
    library.playRandomSong();
    library.playRandomSong();
    // Picking the song already playing sends the full start again, so eight commands are recorded.
    EXPECT_EQ(player.commands, startCommandsFor(u"only.mid"_s) + startCommandsFor(u"only.mid"_s));
}

TEST_F(SongLibraryTest, NowPlayingNamesTheCurrentRowOrNone)
{
    folder.addFile(u"First.mid"_s);
    folder.addFile(u"Second.mid"_s);
    load();
    const int row = library.rows().indexOf(u"Second"_s);
    library.playChosenRow(row);
    EXPECT_EQ(library.nowPlayingText(), std::optional<QString>(u"Now playing: Second"_s));
    library.stopSong();
    EXPECT_EQ(library.nowPlayingText(), std::optional<QString>(u"Now playing: (none)"_s));
}

TEST_F(SongLibraryTest, RandomPickOfAMissingFileStillBecomesTheCurrentSong)
{
    // The song goes on playing, and Select Song... names it, not the drawn row.
    folder.addFile(u"a.mid"_s);
    folder.addFile(u"b.mid"_s);
    load();
    library.playChosenRow(0);
    const QString playing = library.rows().at(0);
    folder.remove(library.rows().at(1) + u".mid"_s);
    // Draws until the pick lands on the removed row. A draw of the other row just restarts the
    // song that is playing. The limit keeps the loop finite, and the fixed seed makes it run the
    // same way each time.
    for (int i = 0; i < 20 && library.rows().at(state.CurrentSong) == playing; ++i) {
        library.playRandomSong();
    }
    // Ends the test if no draw reached the removed row, since the checks below would then show
    // nothing about a missing file.
    ASSERT_NE(library.rows().at(state.CurrentSong), playing);
    EXPECT_TRUE(state.IsPlaying);
    EXPECT_EQ(library.nowPlayingText(), std::optional<QString>(u"Now playing: "_s + playing));
}

} // namespace
