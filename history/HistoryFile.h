#pragma once

#include "platform/FolderLock.h"
#include "platform/MemIniFile.h"

#include <QString>

#include <chrono>
#include <cstdint>

// The history file of finished games: where it lives and the operations the result dialog and
// the history viewer perform on it. Nothing is cached: each operation loads the file anew.
class HistoryFile
{
public:
    static constexpr auto FolderName = "Brivando";
    static constexpr auto FileName = "Historial.dat";
    static constexpr auto ElapsedTimeKey = "Tiempo";
    static constexpr auto FailedAttemptsKey = "Intentos";

    // The folder of the history file below the given application-data folder; an empty one
    // stands for the root.
    static QString historyFolderFor(const QString &applicationDataFolder);
    // The folder of the history file for this user, ending with "/".
    static QString historyFolder();

    explicit HistoryFile(const QString &historyFolder);

    QString folder() const { return m_folder; }
    QString filePath() const;
    bool exists() const;

    // Held by each change of the file (a save, a deletion, a reset) from its load to its write,
    // so that two copies of the program never both write from the same earlier copy and lose
    // the other's result. It locks the folder where the file really is, links followed, so
    // every path to the file takes the same lock.
    using ChangeLock = FolderLock;
    // Waits while another program changes the history, with the event loop running; throws
    // FileOpenError when that takes too long or when no lock can be had, rather than change
    // the file unprotected. Once it holds the lock, removes the temporary files an
    // interrupted save left.
    [[nodiscard]] ChangeLock lockForChange() const;
    // How old a temporary file must be before it counts as left behind.
    static constexpr std::chrono::minutes LeftoverAge { 1 };

    // Loads a fresh copy; throws FileOpenError when the file exists but cannot be read.
    MemIniFile load() const;

    // Stores one finished game under name, creating the folder when needed. Throws
    // FileOpenError when the file cannot be read and FileWriteError when it or its folder
    // cannot be written.
    void saveResult(
        const QString &name, const QString &elapsedText, std::int32_t failedAttempts) const;

    // Deletes the result stored under name (the last section of that name, letter case
    // ignored, as a lookup finds it) and writes the rest, under the change lock. Throws
    // FileOpenError when the file cannot be read or locked and FileWriteError when it cannot be
    // written; the file is then as it was.
    void deleteResult(const QString &name) const;

    // Deletes the whole file; false when it was not removed. Takes the change lock.
    bool remove() const;

private:
    QString m_folder;
};
