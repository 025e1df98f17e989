/*
 * Tests MemIniFile, which reads a file of named sections into memory, answers lookups, takes edits
 * and writes everything back in one fixed form. Tables of stored bytes check the reading rules by
 * comparing the rewritten form byte for byte, and further tests edit and look up without a disk.
 * The last part loads and saves real files under hard conditions, such as size limits, links,
 * refusing folders and files that are not regular. Where a save fails there, the previous bytes
 * are expected to be still in place.
 */
#include "platform/MemIniFile.h"
#include "platform/PlatformErrors.h"

#include "FileModeChecks.h"
#include "FileSizeLimit.h"
#include "OddFiles.h"
#include "SocketFile.h"
#include "TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OddFiles {
// GoogleTest finds this through the namespace of the type, so it has to stand beside Kind. Without
// it a failing case would show a bare value.
void PrintTo(Kind kind, std::ostream *out)
{
    *out << nameOf(kind);
}
} // namespace OddFiles

namespace {

// The UTF-8 byte order mark. Written files start with it even when they hold no section, while
// many inputs below leave it out because reading does not ask for it.
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Reads and writes with no edit between, so a difference from the input comes from the reading
// rules or the written form alone.
QByteArray resaved(const QByteArray &bytes)
{
    return MemIniFile::fromBytes(bytes).toBytes();
}

struct RewriteCase
{
    const char *description;
    QByteArray stored;
    QByteArray written;
};

// Names the case in GoogleTest's output, which would otherwise show the raw bytes of the struct.
void PrintTo(const RewriteCase &rewrite, std::ostream *out)
{
    *out << rewrite.description;
}

class RewrittenFile : public testing::TestWithParam<RewriteCase>
{
};

TEST_P(RewrittenFile, IsWrittenBackInItsOwnForm)
{
    EXPECT_EQ(resaved(GetParam().stored), GetParam().written) << GetParam().description;
}

// The written form is a header, its lines and one empty line per section, with CR LF whatever line
// ends were read. In "Tiempo \t=  03:07 = x \x01" the first "=" splits the line and the blanks
// around it go; codes up to 32 count as blanks, so \x01 goes too, and the result is "Tiempo=03:07
// = x". Lines before the first header are dropped, and so are comments.
INSTANTIATE_TEST_SUITE_P(ReadingRules, RewrittenFile,
    testing::Values(
        RewriteCase { "comments, blank lines and stray lines go",
            Bom + "stray\r\n; note\r\n\r\n[Ace]\r\n  ;x=1\r\nTiempo=03:07\r\n\r\n[Bob]\r\n",
            Bom + "[Ace]\r\nTiempo=03:07\r\n\r\n[Bob]\r\n\r\n" },
        RewriteCase { "blanks around lines and around the first = go",
            Bom + "  [Ace]  \r\n\t Tiempo \t=  03:07 = x \x01\r\n",
            Bom + "[Ace]\r\nTiempo=03:07 = x\r\n\r\n" },
        RewriteCase { "a hand-added key and a line without = stay in place",
            Bom + "[Ace]\r\nTiempo=03:07\r\nNote = hi\r\n  free text  \r\nIntentos=12\r\n",
            Bom + "[Ace]\r\nTiempo=03:07\r\nNote=hi\r\nfree text\r\nIntentos=12\r\n\r\n" },
        RewriteCase { "a blank-padded name is read without its blanks", Bom + "[  Ace  ]\r\n",
            Bom + "[Ace]\r\n\r\n" },
        RewriteCase { "a blank-only name is read as an empty name", Bom + "[   ]\r\nx=1\r\n",
            Bom + "[]\r\nx=1\r\n\r\n" },
        RewriteCase { "duplicate names in any case stay side by side",
            Bom + "[Ace]\r\nx=1\r\n[ACE]\r\nx=2\r\n",
            Bom + "[Ace]\r\nx=1\r\n\r\n[ACE]\r\nx=2\r\n\r\n" },
        RewriteCase {
            "a file without the mark gains it", "[Ace]\r\nx=1\r\n", Bom + "[Ace]\r\nx=1\r\n\r\n" },
        RewriteCase { "LF-only lines", "[Ace]\nx=1\n[Bob]\ny=2",
            Bom + "[Ace]\r\nx=1\r\n\r\n[Bob]\r\ny=2\r\n\r\n" },
        RewriteCase { "CR-only lines", "[Ace]\rx=1\r\r[Bob]\ry=2\r",
            Bom + "[Ace]\r\nx=1\r\n\r\n[Bob]\r\ny=2\r\n\r\n" },
        RewriteCase { "a second mark is text, so its line is stray",
            Bom + Bom + "[Ace]\r\n[Bob]\r\n", Bom + "[Bob]\r\n\r\n" },
        RewriteCase { "brackets that do not close a header make a plain line",
            "[Ace]\r\n[x\r\ny]\r\n[\r\n", Bom + "[Ace]\r\n[x\r\ny]\r\n[\r\n\r\n" },
        RewriteCase { "UTF-8 text is kept", "[Zoë 山]\r\nTiempo=01:02\r\n",
            Bom + "[Zoë 山]\r\nTiempo=01:02\r\n\r\n" },
        RewriteCase { "odd but valid UTF-8 is kept, and blanks above code 32 are no blanks",
            "[\xC2\xA0"
            "Ace\xE3\x80\x80]\r\n \xEF\xBF\xBD = "
            "\xEF\xBF\xBE\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xC2\xA0\r\n",
            Bom
                + "[\xC2\xA0"
                  "Ace\xE3\x80\x80]\r\n\xEF\xBF\xBD="
                  "\xEF\xBF\xBE\xEF\xBF\xBF\xF4\x8F\xBF\xBF\xC2\xA0\r\n\r\n" },
        RewriteCase { "no sections at all", "just text\r\n", Bom },
        RewriteCase { "an empty file", "", Bom }));

struct InvalidUtf8Case
{
    const char *description;
    QByteArray bytes;
};

void PrintTo(const InvalidUtf8Case &invalid, std::ostream *out)
{
    *out << invalid.description;
}

class InvalidUtf8 : public testing::TestWithParam<InvalidUtf8Case>
{
};

TEST_P(InvalidUtf8, ReadsAsEmpty)
{
    const MemIniFile copy = MemIniFile::fromBytes(GetParam().bytes);
    // One bad sequence empties the whole copy and not just the line it stands in: "[Ace]" is lost
    // although its own bytes are valid.
    EXPECT_TRUE(copy.readSections().isEmpty()) << GetParam().description;
    EXPECT_EQ(copy.toBytes(), Bom);
}

// Each case breaks UTF-8 in its own way: FF occurs in no sequence, C0 AF spends two bytes on a
// one-byte character, ED A0 80 encodes the surrogate D800, E2 82 lacks its third byte, and EB is
// followed by "]" where a continuation byte is due.
INSTANTIATE_TEST_SUITE_P(ReadingRules, InvalidUtf8,
    testing::Values(InvalidUtf8Case { "a stray byte", "[Ace]\r\nx=\xFF\r\n" },
        InvalidUtf8Case { "an overlong form", Bom + "[Ace\xC0\xAF]\r\n" },
        InvalidUtf8Case { "an encoded surrogate", "[\xED\xA0\x80]\r\n" },
        InvalidUtf8Case { "a cut-off sequence at the end", "[Ace]\r\n\xE2\x82" },
        InvalidUtf8Case { "Latin-1 text", "[Zo\xEB]\r\n" }));

TEST(MemIniFileWrite, NewEntryHasTheExactOnDiskForm)
{
    MemIniFile copy = MemIniFile::fromBytes(QByteArray());
    // The section does not exist yet and is made by this call. The next call finds it and adds its
    // key below the first.
    copy.writeString(QStringLiteral("Ace"), QStringLiteral("Tiempo"), QStringLiteral("03:07"));
    copy.writeString(QStringLiteral("Ace"), QStringLiteral("Intentos"), QStringLiteral("12"));
    EXPECT_EQ(
        copy.toBytes(), QByteArray("\xEF\xBB\xBF[Ace]\r\nTiempo=03:07\r\nIntentos=12\r\n\r\n"));
}

TEST(MemIniFileWrite, UpdateInAnotherCaseReplacesLinesWhereTheyStand)
{
    MemIniFile copy = MemIniFile::fromBytes(
        "[Ace]\r\nTiempo=03:07\r\nNote=x\r\nfree\r\nIntentos=12\r\n[Bob]\r\nIntentos=4\r\n");
    // The header keeps its spelling "[Ace]", while the key's line is replaced whole and takes the
    // spelling of the call. The lines between the two keys must not move.
    copy.writeString(QStringLiteral("aCE"), QStringLiteral("TIEMPO"), QStringLiteral("00:59"));
    copy.writeString(QStringLiteral("aCE"), QStringLiteral("intentos"), QStringLiteral("3"));
    EXPECT_EQ(copy.toBytes(),
        Bom + "[Ace]\r\nTIEMPO=00:59\r\nNote=x\r\nfree\r\nintentos=3\r\n\r\n"
            + "[Bob]\r\nIntentos=4\r\n\r\n");
}

TEST(MemIniFileWrite, NamesAreWrittenUnchangedAndReadBackTrimmed)
{
    MemIniFile copy = MemIniFile::fromBytes(QByteArray());
    // Blanks are taken off in reading and not in writing. "  Ace " therefore goes out as given and
    // comes back as "Ace", and a name of three blanks comes back as the empty name, which is then
    // looked up as such.
    copy.writeString(QStringLiteral("  Ace "), QStringLiteral("Intentos"), QStringLiteral("1"));
    copy.writeString(QStringLiteral("   "), QStringLiteral("Intentos"), QStringLiteral("2"));
    EXPECT_EQ(copy.toBytes(), Bom + "[  Ace ]\r\nIntentos=1\r\n\r\n[   ]\r\nIntentos=2\r\n\r\n");

    const MemIniFile reread = MemIniFile::fromBytes(copy.toBytes());
    EXPECT_EQ(reread.readSections(), QStringList({ QStringLiteral("Ace"), QString() }));
    EXPECT_EQ(reread.readString(QString(), QStringLiteral("Intentos"), QString()), u"2");
}

TEST(MemIniFileWrite, TextsBeyondAsciiAndLoneSurrogatesKeepTheirBytes)
{
    // A name may come from anywhere: a lone surrogate is written as "?", as it always was,
    // while a pair and every other character beyond ASCII are written as UTF-8.
    const QString pair = QString::fromUtf8("\xF0\x9F\x83\x8F");
    const QString loneHigh { pair[0] };
    const QString loneLow { pair[1] };
    // The low half stands first and the high half last, so neither can join a neighbour into a
    // valid pair. The name comes out as "?", é, the pair in four bytes, and "?".
    const QString name = loneLow + QChar(0xE9) + pair + loneHigh;
    MemIniFile copy = MemIniFile::fromBytes(QByteArray());
    copy.writeString(name, loneHigh, pair + u'x' + loneLow);
    // A low half followed by a high half is the wrong order for a pair, so it gives two question
    // marks and not one character.
    copy.writeString(QString(QChar(0x5C71)), QStringLiteral("Tiempo"), loneLow + loneHigh);
    EXPECT_EQ(copy.toBytes(),
        Bom
            + "[?\xC3\xA9\xF0\x9F\x83\x8F?]\r\n?=\xF0\x9F\x83\x8Fx?\r\n\r\n"
              "[\xE5\xB1\xB1]\r\nTiempo=??\r\n\r\n");
}

TEST(MemIniFileWrite, ErasingTheLastSectionLeavesTheMarkAlone)
{
    MemIniFile copy = MemIniFile::fromBytes("[Ace]\r\nx=1\r\n");
    copy.eraseSection(QStringLiteral("ACE"));
    EXPECT_EQ(copy.toBytes(), Bom);
}

TEST(MemIniFileWrite, ErasingASectionAmongLongOnesKeepsTheOthersWhole)
{
    // Sections of more than two lines hold them in memory of their own, which an erase must
    // neither lose nor leave behind.
    MemIniFile copy
        = MemIniFile::fromBytes("[A]\r\na=1\r\nb=2\r\nc=3\r\n[B]\r\nd=4\r\ne=5\r\nf=6\r\n"
                                "[C]\r\ng=7\r\nh=8\r\ni=9\r\n");
    // Erasing the first section moves the other two up. The second erase must then find "C" at its
    // new place and leave the three lines of "B" alone.
    copy.eraseSection(QStringLiteral("a"));
    copy.eraseSection(QStringLiteral("C"));
    EXPECT_EQ(copy.toBytes(), Bom + "[B]\r\nd=4\r\ne=5\r\nf=6\r\n\r\n");
}

TEST(MemIniFileLookup, TheLastMatchWinsIgnoringCase)
{
    // The rule holds for sections and keys alike: "[ACE]" is the last section of that name and
    // "intentos=3" the last such key in it, so the answer is 3 and not 1 or 2.
    MemIniFile copy = MemIniFile::fromBytes(
        "[Ace]\r\nIntentos=1\r\n[Bob]\r\nIntentos=7\r\n[ACE]\r\nIntentos=2\r\nintentos=3\r\n");
    EXPECT_EQ(copy.readString(QStringLiteral("ace"), QStringLiteral("INTENTOS"), QString()), u"3");

    // An erase takes the last section of that name and no other. "[ACE]" goes, and the lookup now
    // falls back to "[Ace]" with its value 1.
    copy.eraseSection(QStringLiteral("Ace"));
    EXPECT_EQ(copy.readSections(), QStringList({ QStringLiteral("Ace"), QStringLiteral("Bob") }));
    EXPECT_EQ(copy.readString(QStringLiteral("ace"), QStringLiteral("Intentos"), QString()), u"1");
    EXPECT_EQ(copy.readString(QStringLiteral("bob"), QStringLiteral("Intentos"), QString()), u"7");

    // Positions moved by the erase must still lead to the right section.
    copy.writeString(QStringLiteral("BOB"), QStringLiteral("Intentos"), QStringLiteral("8"));
    EXPECT_EQ(copy.toBytes(), Bom + "[Ace]\r\nIntentos=1\r\n\r\n[Bob]\r\nIntentos=8\r\n\r\n");
}

TEST(MemIniFileLookup, AnswersStayTheSameOverManyLookups)
{
    // Enough rounds that later lookups take another path than the first ones.
    constexpr int Rounds = 40;
    MemIniFile copy = MemIniFile::fromBytes(
        "[Ace]\r\nIntentos=1\r\n[Bob]\r\nIntentos=7\r\n[ACE]\r\nIntentos=2\r\n");
    // Each name is a new string, so no answer comes from the lookup before.
    const auto read = [&](const char *name) {
        return copy.readString(
            QString::fromUtf8(name), QStringLiteral("Intentos"), QStringLiteral("none"));
    };
    // Three lookups a round make 120 in all. "Cid" is missing, so the answer for an unknown name
    // is repeated as often as the others.
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(read("ace"), u"2");
        EXPECT_EQ(read("BOB"), u"7");
        EXPECT_EQ(read("Cid"), u"none");
    }

    // By now "Cid" has been looked up 40 times without success; the new section must be found all
    // the same.
    copy.writeString(QStringLiteral("Cid"), QStringLiteral("Intentos"), QStringLiteral("4"));
    // The write goes to the last section of that name, as a lookup does, so "[ACE]" changes and
    // "[Ace]" keeps its 1.
    copy.writeString(QStringLiteral("aCe"), QStringLiteral("Intentos"), QStringLiteral("5"));
    EXPECT_EQ(read("CID"), u"4");
    EXPECT_EQ(copy.toBytes(),
        Bom
            + "[Ace]\r\nIntentos=1\r\n\r\n[Bob]\r\nIntentos=7\r\n\r\n[ACE]\r\nIntentos=5\r\n\r\n"
              "[Cid]\r\nIntentos=4\r\n\r\n");

    // Erasing "[ACE]" uncovers "[Ace]" again and moves "Cid" from the fourth place to the third.
    // Remembered places that were not brought up to date would give wrong answers in these rounds.
    copy.eraseSection(QStringLiteral("ace"));
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(read("ace"), u"1");
        EXPECT_EQ(read("cid"), u"4");
    }
}

struct MissCase
{
    const char *description;
    const char *section;
    const char *key;
};

void PrintTo(const MissCase &miss, std::ostream *out)
{
    *out << miss.description;
}

class LookupMiss : public testing::TestWithParam<MissCase>
{
};

TEST_P(LookupMiss, GivesTheDefault)
{
    // The key "x" does exist in "[Straße]", so the case that asks for "STRASSE" can miss by the
    // section name alone.
    const MemIniFile copy
        = MemIniFile::fromBytes("[Ace]\r\nfree text\r\nIntentos=1\r\n[Straße]\r\nx=1\r\n");
    EXPECT_EQ(copy.readString(QString::fromUtf8(GetParam().section),
                  QString::fromUtf8(GetParam().key), QStringLiteral("none")),
        u"none")
        << GetParam().description;
}

// Blanks come off a name when a file is read and not when it is looked up, so " Ace" finds
// nothing. "STRASSE" has seven letters against the six of "Straße", and a match needs the same
// length.
INSTANTIATE_TEST_SUITE_P(LookupRules, LookupMiss,
    testing::Values(MissCase { "no trimming at lookup", " Ace", "Intentos" },
        MissCase { "a no-break space is a character of the name", "Ace\xC2\xA0", "Intentos" },
        MissCase { "a line without = is no key", "Ace", "free text" },
        MissCase { "an unknown key", "Ace", "Tiempo" },
        MissCase { "an unknown section", "Bob", "Intentos" },
        MissCase { "upper case keeps the length", "STRASSE", "x" }));

TEST(MemIniFileLookup, NonAsciiLettersMatchInAnyCase)
{
    const MemIniFile copy
        = MemIniFile::fromBytes(QStringLiteral("[émile straße \U00010428]\r\nx=1\r\n").toUtf8());
    // Covers a letter of two bytes, one outside the first 65536 characters, and "ß", which stays
    // as it is amid the capitals.
    EXPECT_EQ(
        copy.readString(QStringLiteral("ÉMILE STRAßE \U00010400"), QStringLiteral("X"), QString()),
        u"1");
}

class MemIniFileOnDisk : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString fileName() const { return m_folder.path(QStringLiteral("Historial.dat")); }
    // The message of the open error that loading the file raises; empty if it loads.
    QString openErrorMessage() const
    {
        try {
            // The constructor reads the file, so an open error is raised here. An exception of
            // another type is not caught and fails the test.
            MemIniFile copy(fileName());
        } catch (const FileOpenError &error) {
            return error.message();
        }
        return {};
    }
    QStringList folderEntries() const
    {
        // Includes hidden and special entries, so that a socket, a device or a half-written file
        // under a hidden name is seen as well.
        return QDir(m_folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    TempFolder m_folder;
};

TEST_F(MemIniFileOnDisk, MissingFileGivesAnEmptyCopyAndSavesTheMark)
{
    MemIniFile copy(fileName());
    EXPECT_TRUE(copy.readSections().isEmpty());
    // The save writes a file although nothing was edited; a copy without sections is stored as the
    // mark alone.
    copy.updateFile();
    EXPECT_EQ(TempFolder::read(fileName()), Bom);
}

TEST_F(MemIniFileOnDisk, FolderInPlaceOfTheFileCannotBeOpened)
{
    ASSERT_TRUE(QDir().mkdir(fileName()));
    EXPECT_EQ(openErrorMessage(),
        QStringLiteral("Cannot open file \"%1\". Is a directory").arg(fileName()));
}

TEST_F(MemIniFileOnDisk, FileThatCannotBeOpenedRaisesTheOpenErrorWithTheReason)
{
    // A bound local socket has a name in the folder but cannot be opened as a file, whoever tries,
    // root included. The file exists, so this must not pass for a missing one.
    const SocketFile socket(fileName());
    ASSERT_TRUE(socket.isBound());
    EXPECT_EQ(openErrorMessage(),
        QStringLiteral("Cannot open file \"%1\". No such device or address").arg(fileName()));
}

TEST_F(MemIniFileOnDisk, UnreadableFileCannotBeOpened)
{
    TempFolder::write(fileName(), "[Ace]\r\n");
    // An empty set of permissions gives mode 000.
    ASSERT_TRUE(QFile::setPermissions(fileName(), QFileDevice::Permissions()));
    // Root reads a file of mode 000 unless it obeys the file's mode as everyone else does.
    const FileModeChecks checks;
    // The object has to outlive the load below, which is the step that must meet the file's mode.
    ASSERT_TRUE(checks.obeyed()) << "root's override of file modes could not be taken away";
    try {
        MemIniFile copy(fileName());
        FAIL() << "a file nobody may read was read";
    } catch (const FileOpenError &error) {
        EXPECT_EQ(error.message().toStdString(),
            QStringLiteral("Cannot open file \"%1\". Permission denied")
                .arg(fileName())
                .toStdString());
    }
}

TEST_F(MemIniFileOnDisk, UnwritableFolderRaisesTheWriteError)
{
    // A regular file where the folder should be stops root as well as anyone.
    TempFolder::write(m_folder.path(QStringLiteral("Brivando")), "not a folder");
    const QString inside = m_folder.path(QStringLiteral("Brivando/Historial.dat"));
    // The load raises nothing: a path that leads through a regular file counts as a missing file,
    // and the trouble appears at the save.
    MemIniFile copy(inside);
    copy.writeString(QStringLiteral("Ace"), QStringLiteral("Intentos"), QStringLiteral("1"));
    try {
        copy.updateFile();
        FAIL() << "the write was reported as done";
    } catch (const FileWriteError &error) {
        // The wanted part is the beginning with the path; the reason that follows is left open.
        EXPECT_TRUE(
            error.message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(inside)));
    }
}

TEST_F(MemIniFileOnDisk, FailedWriteLeavesThePreviousFileWhole)
{
    const QByteArray good = Bom + "[Ace]\r\nTiempo=03:07\r\nIntentos=12\r\n\r\n";
    TempFolder::write(fileName(), good);
    MemIniFile copy(fileName());
    copy.writeString(QStringLiteral("A much longer name than fits"), QStringLiteral("Intentos"),
        QStringLiteral("1"));
    {
        // The limit is the 39 bytes of the old file. The new content is that plus another section,
        // so it cannot fit.
        const FileSizeLimit limit(good.size());
        try {
            copy.updateFile();
            ADD_FAILURE() << "a cut-off write was reported as done";
        } catch (const FileWriteError &error) {
            EXPECT_TRUE(error.message().endsWith(QStringLiteral("File too large"))) << error.what();
        }
    }
    // The file must hold the old bytes and not the first 39 of the new ones.
    EXPECT_EQ(TempFolder::read(fileName()), good);
    EXPECT_EQ(folderEntries(), QStringList { QStringLiteral("Historial.dat") });
}

TEST_F(MemIniFileOnDisk, FileOfManyPiecesIsWrittenWholeOrNotAtAll)
{
    // Names of every UTF-8 length, so that pieces end at varied places among the characters,
    // and a line longer than a piece in the middle.
    const auto entry = [](int number) {
        // The name mixes characters of one, two, three and four bytes, and the growing number
        // shifts where the next entry begins.
        return "[J\xC3\xA9r\xC3\xB4me \xE5\xB1\xB1\xF0\x9F\x83\x8F " + QByteArray::number(number)
            + "]\r\nIntentos=" + QByteArray::number(number) + "\r\n\r\n";
    };
    QByteArray before = Bom;
    int number = 0;
    while (before.size() < MemIniFile::WritePieceBytes)
        before += entry(number++);
    // The value is one byte longer than a piece, so this line cannot fit into a single piece
    // wherever it begins.
    before += "[Long]\r\nx=" + QByteArray(MemIniFile::WritePieceBytes + 1, 'y') + "\r\n\r\n";
    while (before.size() < 3 * MemIniFile::WritePieceBytes)
        before += entry(number++);
    TempFolder::write(fileName(), before);
    MemIniFile copy(fileName());
    // The key is a lone surrogate, which goes out as "?". It sits in the last section, so the
    // replacement is tested after several pieces have been written.
    copy.writeString(QStringLiteral("Bob"), QString(QChar(0xD800)), QStringLiteral("2"));
    const QByteArray after = before + "[Bob]\r\n?=2\r\n\r\n";

    {
        // One byte more than a piece, against content of at least three pieces, lets the write
        // begin and then fail on the way.
        const FileSizeLimit limit(MemIniFile::WritePieceBytes + 1);
        EXPECT_THROW(copy.updateFile(), FileWriteError);
    }
    // Compared as truth values: a difference would print megabytes.
    EXPECT_TRUE(TempFolder::read(fileName()) == before);
    EXPECT_EQ(folderEntries(), QStringList { QStringLiteral("Historial.dat") });

    // The same copy is saved again without a reload, so the failed save must have left its content
    // complete.
    copy.updateFile();
    const QByteArray written = TempFolder::read(fileName());
    EXPECT_EQ(written.size(), after.size());
    EXPECT_TRUE(written == after);
    EXPECT_TRUE(copy.toBytes() == after);
}

TEST_F(MemIniFileOnDisk, UnreadableBytesAreKeptBesideBeforeTheSave)
{
    // FF and FE are not UTF-8, so the copy starts out empty, and a plain save would wipe out what
    // the file holds.
    const QByteArray unreadable = "[Ace]\r\nIntentos=\xFF\xFE\r\n";
    TempFolder::write(fileName(), unreadable);
    MemIniFile copy(fileName());
    EXPECT_TRUE(copy.readSections().isEmpty());
    copy.writeString(QStringLiteral("Bob"), QStringLiteral("Intentos"), QStringLiteral("2"));
    copy.updateFile();

    // Nothing of the unreadable text is carried into the new file; those bytes live on in the kept
    // file.
    EXPECT_EQ(TempFolder::read(fileName()), Bom + "[Bob]\r\nIntentos=2\r\n\r\n");
    const QStringList kept = QDir(m_folder.path()).entryList({ QStringLiteral("*.unreadable-*") });
    ASSERT_EQ(kept.size(), 1);
    // The name ends with eight digits for the date and six for the time, and has no counter as
    // long as that name is free.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Historial\\.dat\\.unreadable-\\d{8}-\\d{6}$"))
                    .match(kept.first())
                    .hasMatch())
        << kept.first().toStdString();
    EXPECT_EQ(TempFolder::read(m_folder.path(kept.first())), unreadable);
}

TEST_F(MemIniFileOnDisk, KeptFilesAreNeverOverwritten)
{
    const QByteArray unreadable = "\xFF";
    TempFolder::write(fileName(), unreadable);
    // Earlier keep-files under the names of this second and the next one.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    // The clock may tick between this point and the save. With both seconds taken, the save meets
    // an occupied name in either case and has to add "-2".
    for (const QDateTime &moment : { now, now.addSecs(1) }) {
        const QString name = fileName() + QStringLiteral(".unreadable-")
            + moment.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        TempFolder::write(name, "earlier");
        earlier.append(name);
    }
    MemIniFile copy(fileName());
    copy.updateFile();

    for (const QString &name : earlier)
        EXPECT_EQ(TempFolder::read(name), QByteArray("earlier"));
    const QStringList kept
        = QDir(m_folder.path()).entryList({ QStringLiteral("*.unreadable-*-2") });
    ASSERT_EQ(kept.size(), 1);
    // The unreadable bytes end up under the numbered name, and the files kept earlier still read
    // "earlier".
    EXPECT_EQ(TempFolder::read(m_folder.path(kept.first())), unreadable);
}

TEST_F(MemIniFileOnDisk, SaveFailsWhenTheUnreadableBytesCannotBeKept)
{
    const QByteArray unreadable = "[Ace]\r\nIntentos=\xFF and some more bytes\r\n";
    TempFolder::write(fileName(), unreadable);
    MemIniFile copy(fileName());
    {
        // The empty copy would be saved as the three bytes of the mark, which fit into the limit.
        // The failure therefore comes from keeping the unreadable bytes, and it has to stop the
        // save before their last copy is overwritten.
        const FileSizeLimit limit(4);
        EXPECT_THROW(copy.updateFile(), FileWriteError);
    }
    EXPECT_EQ(TempFolder::read(fileName()), unreadable);
}

// The fixture already descends from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class OddFileInPlace : public MemIniFileOnDisk, public testing::WithParamInterface<OddFiles::Kind>
{
};

TEST_P(OddFileInPlace, IsNeitherReadNorWrittenAndNothingHangs)
{
    // Declared first so that it covers the whole test: opening a file that is not regular can
    // block, as a FIFO does when nobody has its other end open.
    const OddFiles::Watchdog watchdog(OddFiles::HangSeconds);
    ASSERT_TRUE(OddFiles::make(GetParam(), fileName(), m_folder.path()));
    const QFileInfo before(fileName());
    // Taken after the odd file is made, so the list at the end shows both a vanished entry and a
    // temporary file left over.
    const QStringList entries = folderEntries();
    try {
        MemIniFile copy(fileName());
        ADD_FAILURE() << "it was read";
    } catch (const FileOpenError &error) {
        EXPECT_EQ(error.message().toStdString(), OddFiles::openError(fileName()).toStdString());
    }

    // Binds a copy to the name without reading the file, since the load above is refused. This way
    // the save is tested by itself.
    MemIniFile copy = MemIniFile::fromBytes("[Ace]\r\nx=1\r\n", fileName());
    try {
        copy.updateFile();
        ADD_FAILURE() << "it was written";
    } catch (const FileWriteError &error) {
        EXPECT_EQ(error.message().toStdString(),
            QStringLiteral("Cannot create file \"%1\". %2")
                .arg(fileName(), OddFiles::NotRegularReason)
                .toStdString());
    }
    EXPECT_TRUE(OddFiles::devicesAreWhole(GetParam(), fileName())) << "a device was replaced";
    // Replacing the name rather than refusing the write would turn a link into a plain file.
    EXPECT_EQ(QFileInfo(fileName()).isSymLink(), before.isSymLink());
    EXPECT_EQ(folderEntries(), entries);
}

INSTANTIATE_TEST_SUITE_P(RegularFilesOnly, OddFileInPlace, testing::ValuesIn(OddFiles::AllKinds));

TEST_F(MemIniFileOnDisk, LinkToARegularFileIsFollowedAndStaysALink)
{
    const QString target = m_folder.path(QStringLiteral("elsewhere.dat"));
    TempFolder::write(target, "[Ace]\r\nx=1\r\n");
    ASSERT_TRUE(QFile::link(target, fileName()));
    MemIniFile copy(fileName());
    EXPECT_EQ(copy.readString(QStringLiteral("Ace"), QStringLiteral("x"), QString()), u"1");
    copy.writeString(QStringLiteral("Bob"), QStringLiteral("y"), QStringLiteral("2"));
    copy.updateFile();
    // The new content belongs in the file the link leads to. Renaming a new file onto the link's
    // own name would destroy the link and leave the target old.
    EXPECT_TRUE(QFileInfo(fileName()).isSymLink());
    EXPECT_EQ(TempFolder::read(target), Bom + "[Ace]\r\nx=1\r\n\r\n[Bob]\r\ny=2\r\n\r\n");
}

TEST_F(MemIniFileOnDisk, FolderThatRefusesNewFilesGetsTheWriteInPlace)
{
    TempFolder::write(fileName(), "[Ace]\r\nx=1\r\n");
    MemIniFile copy(fileName());
    copy.writeString(QStringLiteral("Bob"), QStringLiteral("y"), QStringLiteral("2"));
    {
        // With no new file possible beside the old one, the save must fall back to writing into
        // the existing file. The refusal ends with the block, before the folder is listed.
        const RefusingFolder refusing(m_folder.path());
        copy.updateFile();
    }
    EXPECT_EQ(TempFolder::read(fileName()), Bom + "[Ace]\r\nx=1\r\n\r\n[Bob]\r\ny=2\r\n\r\n");
    EXPECT_EQ(folderEntries(), QStringList { QStringLiteral("Historial.dat") });
}

TEST_F(MemIniFileOnDisk, FolderThatRefusesNewFilesAndAFileThatRefusesWritesFail)
{
    const QByteArray good = "[Ace]\r\nx=1\r\n";
    TempFolder::write(fileName(), good);
    // The owner may still read the file, so it loads, but the fallback of writing in place is
    // barred too.
    QFile::setPermissions(fileName(), QFileDevice::ReadOwner);
    // Loaded and edited before the folder starts refusing, so the refusal touches the save alone.
    MemIniFile copy(fileName());
    copy.writeString(QStringLiteral("Bob"), QStringLiteral("y"), QStringLiteral("2"));
    {
        const RefusingFolder refusing(m_folder.path());
        try {
            copy.updateFile();
            ADD_FAILURE() << "the write was reported as done";
        } catch (const FileWriteError &error) {
            // Qt checks first whether the file may be written, which stops an ordinary user;
            // root passes that check (access() grants root everything) and meets the refused
            // open itself.
            const QString reason = geteuid() == 0 ? QStringLiteral("Permission denied")
                                                  : QStringLiteral("is not writable");
            EXPECT_TRUE(error.message().endsWith(reason)) << error.what();
        }
    }
    // Both ways of saving are closed, and the file must come through with its original bytes,
    // still without the mark.
    EXPECT_EQ(TempFolder::read(fileName()), good);
}

} // namespace
