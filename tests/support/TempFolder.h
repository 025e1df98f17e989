/*
 * Gives a test a private data folder by pointing the process-wide XDG_DATA_HOME at a temporary
 * directory and putting the saved value back on destruction, so nested instances must end in
 * reverse order.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A throw-away data home for one test: XDG_DATA_HOME points into it while it lives.
class TempFolder
{
public:
    TempFolder()
        : m_previousDataHome(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", m_dir.path().toLocal8Bit());
    }
    // This body runs before the members are destroyed, so the variable no longer names the folder
    // when m_dir removes it.
    ~TempFolder() { qputenv("XDG_DATA_HOME", m_previousDataHome); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // Without an argument the result ends with "/", which historyFolder() relies on when it
    // appends its own part.
    QString path(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_dir.path() + u'/' : m_dir.filePath(relative);
    }
    // The history folder the program uses under this data home.
    QString historyFolder() const { return path() + QStringLiteral("Brivando/"); }
    QString historyFile() const { return historyFolder() + QStringLiteral("Historial.dat"); }

    static void write(const QString &fileName, const QByteArray &bytes)
    {
        QFile file(fileName);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    static QByteArray read(const QString &fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousDataHome;
};
