#pragma once

#include <QString>

#include <chrono>

// An exclusive lock of the system (flock) on a folder, taken by every copy of the program
// before it changes a file there, so that two copies take turns. The folder itself is locked
// rather than a lock file in it: no file a player or another program leaves there (a folder,
// a FIFO, a link, a read-only file, one of another owner) can stop the lock, and the folder
// takes none of our files. The system lets go of the lock when its holder ends, a crash
// included: no lock outlives its program.
class FolderLock
{
public:
    enum class State
    {
        Held,
        // Another program held it for the whole wait.
        Busy,
        // The system could not lock the folder at all; reason() says why.
        Unavailable,
    };

    // Locks folder, waiting up to wait while another program holds it. Where an event loop
    // runs, the wait goes on inside it: windows repaint and timers tick, while user input is
    // held back until the wait ends, so nothing starts a second change meanwhile.
    static FolderLock take(const QString &folder, std::chrono::milliseconds wait);

    FolderLock(FolderLock &&other) noexcept;
    FolderLock &operator=(FolderLock &&other) noexcept;
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    ~FolderLock();

    State state() const { return m_state; }
    bool isHeld() const { return m_state == State::Held; }
    QString reason() const { return m_reason; }

private:
    FolderLock() = default;
    bool tryLock();
    void fail(int errorNumber);

    int m_descriptor = -1;
    State m_state = State::Busy;
    QString m_reason;
};
