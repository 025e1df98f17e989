#pragma once

#include <QFile>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Makes the calling thread obey file and folder modes while it lives, root included: root's
// override of them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) leaves its effective set and comes
// back afterwards. An ordinary user obeys them anyway.
class FileModeChecks
{
public:
    FileModeChecks()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &m_header, m_previous) != 0) {
            m_obeyed = geteuid() != 0;
            return;
        }
        __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
        for (int word = 0; word < _LINUX_CAPABILITY_U32S_3; ++word)
            reduced[word] = m_previous[word];
        reduced[0].effective &= ~Overrides;
        m_changed = syscall(SYS_capset, &m_header, reduced) == 0;
        m_obeyed = m_changed || (m_previous[0].effective & Overrides) == 0;
    }
    ~FileModeChecks()
    {
        if (m_changed)
            syscall(SYS_capset, &m_header, m_previous);
    }
    FileModeChecks(const FileModeChecks &) = delete;
    FileModeChecks &operator=(const FileModeChecks &) = delete;

    // Whether the thread obeys the modes now: false only where root's override could not be
    // taken away.
    bool obeyed() const { return m_obeyed; }

private:
    static constexpr __u32 Overrides
        = (__u32(1) << CAP_DAC_OVERRIDE) | (__u32(1) << CAP_DAC_READ_SEARCH);

    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_previous[_LINUX_CAPABILITY_U32S_3] {};
    bool m_changed = false;
    bool m_obeyed = false;
};

// A folder that refuses new files, for root as well, while it lives.
class RefusingFolder
{
public:
    explicit RefusingFolder(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        chmod(m_path.constData(), S_IRUSR | S_IXUSR);
    }
    ~RefusingFolder() { chmod(m_path.constData(), S_IRWXU); }
    RefusingFolder(const RefusingFolder &) = delete;
    RefusingFolder &operator=(const RefusingFolder &) = delete;

private:
    QByteArray m_path;
    const FileModeChecks m_checks;
};
