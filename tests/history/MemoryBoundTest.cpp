// A file whose content could lead a loader to ask for far more memory than the file holds (a
// value full of "[", each of which a count of headers might take for one), saved into by a
// program whose address space is bounded as a small machine's memory would be.
#include "HelperProcess.h"
#include "TempFolder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

constexpr qsizetype BracketBytes = 50 << 20;
constexpr rlim_t AddressSpace = rlim_t(1) << 30;

TEST(MemoryBound, AValueFullOfBracketsIsLoadedWithinItsSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs far more address space than the bound";
#endif
    const TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir().mkpath(folder.historyFolder()));
    TempFolder::write(folder.historyFile(),
        "[Ace]\r\nIntentos=" + QByteArray(BracketBytes, '[') + "\r\nTiempo=01:00\r\n");

    HelperProcess saver;
    saver.process().setChildProcessModifier([] {
        const rlimit bound { AddressSpace, AddressSpace };
        setrlimit(RLIMIT_AS, &bound);
    });
    ASSERT_TRUE(saver.start({ QStringLiteral("save"), folder.historyFolder(), QStringLiteral("Bob"),
        QStringLiteral("1") }));
    saver.go();
    EXPECT_TRUE(saver.succeeded()) << saver.errors().toStdString();
    const QByteArray stored = TempFolder::read(folder.historyFile());
    EXPECT_TRUE(
        stored.endsWith("\r\nTiempo=01:00\r\n\r\n[Bob0]\r\nTiempo=00:00\r\nIntentos=0\r\n\r\n"));
}

} // namespace
