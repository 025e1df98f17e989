// A save by a program started with neither HOME nor XDG_DATA_HOME, whose data folder then lies
// at the root, where an ordinary user may not make folders.
#include "HelperProcess.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

namespace {

// The user root's test runs the program as, since root may make folders anywhere.
constexpr uid_t Nobody = 65534;
const QStringList Levels { QStringLiteral("/.local"), QStringLiteral("/.local/share"),
    QStringLiteral("/.local/share/Brivando") };

TEST(NoHome, SaveNamesTheFolderThatCouldNotBeMadeAndWhy)
{
    QString firstMissing;
    for (const QString &level : Levels) {
        if (firstMissing.isEmpty() && !QFileInfo::exists(level))
            firstMissing = level;
    }
    if (firstMissing.isEmpty())
        GTEST_SKIP() << "this machine has a history folder at the root";

    HelperProcess saver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    saver.process().setProcessEnvironment(environment);
    if (geteuid() == 0) {
        saver.process().setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(EXIT_FAILURE);
        });
    }
    ASSERT_TRUE(saver.start({ QStringLiteral("save"), QStringLiteral("-"), QStringLiteral("Ace"),
        QStringLiteral("1") }));
    saver.go();
    EXPECT_FALSE(saver.succeeded());
    EXPECT_EQ(saver.errors().trimmed().toStdString(),
        QStringLiteral("Cannot create file \"/.local/share/Brivando/Historial.dat\". The folder "
                       "\"%1\" could not be created: Permission denied")
            .arg(firstMissing)
            .toStdString());
    EXPECT_FALSE(QFileInfo::exists(Levels.first()));
}

} // namespace
