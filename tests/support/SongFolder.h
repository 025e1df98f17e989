#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A songs folder of the tests' own, removed afterwards.
class SongFolder
{
public:
    // The folder path as the program holds it: ending with "/".
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

    void addFile(const QString &name, const QByteArray &bytes = QByteArray("MThd"))
    {
        QFile file(path() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    void addFolder(const QString &name) { ASSERT_TRUE(QDir(path()).mkdir(name)); }

    void remove(const QString &name) { ASSERT_TRUE(QFile::remove(path() + name)); }

private:
    QTemporaryDir m_dir;
};
