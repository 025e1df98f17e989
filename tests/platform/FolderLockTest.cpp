#include "platform/FolderLock.h"

#include "TempFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

TEST(FolderLock, IsBusyWhileAnotherProgramHoldsItAndHeldOnceThatEnds)
{
    const TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    // util-linux's flock(1), a program of another kind locking the same folder.
    QProcess holder;
    holder.start(QStringLiteral("flock"),
        { folder.path(), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("echo locked; read line") });
    ASSERT_TRUE(holder.waitForReadyRead(10000));

    const FolderLock busy = FolderLock::take(folder.path(), 100ms);
    EXPECT_EQ(busy.state(), FolderLock::State::Busy);
    EXPECT_FALSE(busy.isHeld());

    // The end of its input ends the holder.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    const FolderLock held = FolderLock::take(folder.path(), 10s);
    EXPECT_TRUE(held.isHeld());
    // Held by this program now: the next one waits in turn.
    EXPECT_EQ(FolderLock::take(folder.path(), 10ms).state(), FolderLock::State::Busy);
}

TEST(FolderLock, MissingFolderCannotBeLockedAndSaysWhy)
{
    const TempFolder folder;
    const FolderLock lock = FolderLock::take(folder.path(QStringLiteral("missing")), 10s);
    EXPECT_EQ(lock.state(), FolderLock::State::Unavailable);
    EXPECT_EQ(lock.reason(), QStringLiteral("No such file or directory"));
}

} // namespace
