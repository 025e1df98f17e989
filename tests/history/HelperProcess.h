#pragma once

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <linux/securebits.h>
#include <sys/prctl.h>

// The history helper program (HistoryHelper.cpp) run by a test, with its protocol: it says
// "ready", waits for the go, and may say "locked" when it holds the change lock.
class HelperProcess
{
public:
    static constexpr int StartMs = 10000;
    static constexpr int FinishMs = 120000;

    HelperProcess() = default;
    ~HelperProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(StartMs);
        }
    }
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    QProcess &process() { return m_process; }

    // Makes the helper obey file and folder modes as a player does, root included: started as
    // root, it gets none of root's powers over them.
    void obeyFileModes()
    {
        m_process.setChildProcessModifier(
            [] { prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED); });
    }

    // Starts the helper (or a copy of it at program); true once it waits for the go.
    bool start(
        const QStringList &arguments, const QString &program = QStringLiteral(HISTORY_HELPER))
    {
        m_process.start(program, arguments);
        return m_process.waitForStarted(StartMs) && readLine() == "ready\n";
    }
    void go()
    {
        m_process.write("\n");
        m_process.waitForBytesWritten(StartMs);
    }
    QByteArray readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(StartMs))
                return QByteArray();
        }
        return m_process.readLine();
    }
    // True when it ended by itself with success.
    bool succeeded()
    {
        // An event loop that ran meanwhile may have seen it end already.
        const bool ended
            = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(FinishMs);
        return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    // Kills it as a crash would, without any chance to clean up.
    void crash()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(StartMs);
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};
