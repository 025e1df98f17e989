// A save by a program started with neither HOME nor XDG_DATA_HOME, whose data folder then lies
// at the root, where an ordinary user may not make folders.
#include "HelperProcess.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

namespace {

// The user root's test runs the program as, since root may make folders anywhere.
constexpr uid_t Nobody = 65534;
const QStringList Levels { QStringLiteral("/.local"), QStringLiteral("/.local/share"),
    QStringLiteral("/.local/share/Brivando") };

// A copy of a program in a folder of its own that every user may enter. The build tree may lie
// in a folder only its owner enters (a home such as /root, any mktemp -d folder), where the
// user nobody could not reach the program itself.
class ReachableCopy
{
public:
    explicit ReachableCopy(const QString &program)
    {
        constexpr QFileDevice::Permissions ReadableByAll = QFileDevice::ReadOwner
            | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        const QString copy = m_folder.filePath(QFileInfo(program).fileName());
        if (m_folder.isValid() && QFile::setPermissions(m_folder.path(), ReadableByAll)
            && QFile::copy(program, copy) && QFile::setPermissions(copy, ReadableByAll))
            m_path = copy;
    }

    QString folder() const { return m_folder.path(); }
    // Empty when the copy could not be made.
    QString path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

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
    const ReachableCopy copy(QStringLiteral(HISTORY_HELPER));
    ASSERT_FALSE(copy.path().isEmpty()) << "no copy of the helper that nobody can run";
    saver.process().setWorkingDirectory(copy.folder());
    if (geteuid() == 0) {
        saver.process().setChildProcessModifier([] {
            if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(EXIT_FAILURE);
        });
    }
    ASSERT_TRUE(saver.start(
        { QStringLiteral("save"), QStringLiteral("-"), QStringLiteral("Ace"), QStringLiteral("1") },
        copy.path()));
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
