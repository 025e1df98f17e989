// A crash soon after a save must find the new file whole or the old one: the bytes of the new
// file reach the disk before its name takes the place of the old one. Nothing in the folder
// tells afterwards whether they did, so the calls that decide it are watched as they are made.
#include "FileCallLog.h"

#include "platform/AtomicFile.h"
#include "platform/MemIniFile.h"

#include "FileModeChecks.h"
#include "TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using FileCallLog::Call;
using FileCallLog::Kind;

std::string listed(const std::vector<Call> &calls)
{
    std::string lines;
    for (const Call &call : calls)
        lines += "\n  " + FileCallLog::describe(call);
    return calls.empty() ? std::string(" none") : lines;
}

class AtomicFileSync : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    std::string target() const { return QFile::encodeName(fileName()).toStdString(); }
    QString fileName() const { return m_folder.path(QStringLiteral("Historial.dat")); }

    // The calls on the folder's files while action runs.
    std::vector<Call> callsDuring(const std::function<void()> &action) const
    {
        FileCallLog::start(QFile::encodeName(m_folder.path()).toStdString());
        action();
        return FileCallLog::stop();
    }

    // Fails unless calls write a file of the folder, sync it after its last write and only then
    // rename it to the target, once.
    void expectSyncedBeforeRenamed(const std::vector<Call> &calls) const
    {
        std::vector<size_t> renames;
        for (size_t index = 0; index < calls.size(); ++index) {
            if (calls[index].kind == Kind::Rename)
                renames.push_back(index);
        }
        ASSERT_EQ(renames.size(), size_t(1)) << "calls:" << listed(calls);
        const Call &rename = calls[renames.front()];
        EXPECT_EQ(rename.to, target()) << "calls:" << listed(calls);
        size_t lastWrite = calls.size();
        size_t lastSync = calls.size();
        for (size_t index = 0; index < renames.front(); ++index) {
            if (calls[index].path != rename.path)
                continue;
            (calls[index].kind == Kind::Write ? lastWrite : lastSync) = index;
        }
        ASSERT_NE(lastWrite, calls.size())
            << "the renamed file was never written; calls:" << listed(calls);
        EXPECT_TRUE(lastSync != calls.size() && lastSync > lastWrite)
            << "the renamed file's bytes were not synced after its last write; calls:"
            << listed(calls);
        for (size_t index = renames.front() + 1; index < calls.size(); ++index) {
            EXPECT_NE(calls[index].kind, Kind::Write)
                << "written after the rename; calls:" << listed(calls);
        }
    }

    // Fails unless calls write the target and sync it after its last write, renaming nothing.
    void expectSyncedAfterLastWrite(const std::vector<Call> &calls) const
    {
        size_t lastWrite = calls.size();
        size_t lastSync = calls.size();
        for (size_t index = 0; index < calls.size(); ++index) {
            EXPECT_NE(calls[index].kind, Kind::Rename) << "calls:" << listed(calls);
            if (calls[index].path == target())
                (calls[index].kind == Kind::Write ? lastWrite : lastSync) = index;
        }
        ASSERT_NE(lastWrite, calls.size()) << "the file was never written; calls:" << listed(calls);
        EXPECT_TRUE(lastSync != calls.size() && lastSync > lastWrite)
            << "the file's bytes were not synced after its last write; calls:" << listed(calls);
    }

    TempFolder m_folder;
};

TEST_F(AtomicFileSync, ANewFileIsSyncedBeforeItGetsItsName)
{
    expectSyncedBeforeRenamed(
        callsDuring([this] { AtomicFile::replace(fileName(), QByteArray("[Ace]\r\n")); }));
}

TEST_F(AtomicFileSync, AReplacementIsSyncedBeforeItTakesTheOldFilesName)
{
    TempFolder::write(fileName(), "[Old]\r\n");
    expectSyncedBeforeRenamed(
        callsDuring([this] { AtomicFile::replace(fileName(), QByteArray("[New]\r\n")); }));
}

TEST_F(AtomicFileSync, AFileWrittenInPiecesIsSyncedAfterTheLastPiece)
{
    TempFolder::write(fileName(), "[Old]\r\n");
    expectSyncedBeforeRenamed(callsDuring([this] {
        AtomicFile::replace(fileName(), [](const AtomicFile::Sink &sink) {
            for (const char *piece : { "[Ace]\r\n", "Intentos=3\r\n", "Tiempo=00:41\r\n" })
                sink(piece);
        });
    }));
}

TEST_F(AtomicFileSync, ASavedHistoryIsSyncedBeforeItGetsItsName)
{
    TempFolder::write(fileName(), "[Old]\r\nIntentos=9\r\n");
    MemIniFile copy(fileName());
    copy.writeString(QStringLiteral("Ace"), QStringLiteral("Intentos"), QStringLiteral("3"));
    expectSyncedBeforeRenamed(callsDuring([&copy] { copy.updateFile(); }));
}

TEST_F(AtomicFileSync, ANewCopyIsSyncedAfterItsLastWrite)
{
    expectSyncedAfterLastWrite(
        callsDuring([this] { AtomicFile::createNew(fileName(), QByteArray("kept bytes")); }));
}

TEST_F(AtomicFileSync, AFileWrittenInPlaceIsSyncedAfterItsLastWrite)
{
    TempFolder::write(fileName(), "[Old]\r\n");
    const RefusingFolder refusing(m_folder.path());
    expectSyncedAfterLastWrite(
        callsDuring([this] { AtomicFile::replace(fileName(), QByteArray("[New]\r\n")); }));
}

} // namespace
