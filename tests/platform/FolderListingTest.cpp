/*
 * Checks on real temporary folders that a name pattern matches in any letter case, takes in hidden
 * entries and folders, and gives an empty list where the folder is missing.
 */
#include "platform/FolderListing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

TEST(FolderListing, MatchesCaseBlindWithHiddenEntriesAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "song.mid.bak" contains ".mid" but does not end with it, so the pattern must cover the whole
    // name.
    for (const QString &name :
        { u"a.mid"_s, u"B.MID"_s, u".hidden.mid"_s, u"notes.txt"_s, u"song.mid.bak"_s }) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder.mid"_s));
    QStringList names = FolderListing::matchingNames(dir.path() + u'/', u"*.mid"_s);
    // The order of a listing is not fixed. Sorting goes by character code: ".", "B", "a", "f".
    names.sort();
    EXPECT_EQ(names, (QStringList { u".hidden.mid"_s, u"B.MID"_s, u"a.mid"_s, u"folder.mid"_s }));
}

TEST(FolderListing, MissingFolderListsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(FolderListing::matchingNames(dir.filePath(u"missing/"_s), u"*.mid"_s).isEmpty());
}

} // namespace
