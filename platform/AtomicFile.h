#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <functional>

// Replacing a whole file so that a crash, a full disk or a write error leaves the previous one
// whole: the bytes go to a temporary file beside it, which is renamed over it once they are
// on disk. The temporary files carry a name only this program makes, so that the leftovers of
// an interrupted replacement can be told from anything else in the folder.
class AtomicFile
{
public:
    // Takes the bytes of a file in pieces, in order, and writes them as they come. Once a write
    // has failed it drops what it is given: the failure is raised when the producer is done.
    using Sink = std::function<void(QByteArrayView piece)>;
    // Gives all the bytes of a file to the sink it is handed, so that a large file is written
    // without ever being whole in memory.
    using Producer = std::function<void(const Sink &sink)>;

    // Writes the bytes produce gives as fileName. Only a regular file, or none, is replaced. A
    // link is followed and stays a link; its file is replaced, with the permissions it had. Only
    // in a folder that refuses new files is an existing file written in place, which is not safe
    // from a crash but the one way left. Throws FileWriteError naming fileName; anything produce
    // throws goes on to the caller. Either way the previous file stays whole (but for a write in
    // place) and no temporary file stays. produce runs at most once.
    static void replace(const QString &fileName, const Producer &produce);
    // The same for bytes that are whole in memory already.
    static void replace(const QString &fileName, const QByteArray &bytes);

    // Writes bytes as a new file, which must not exist yet, and syncs them to disk. Throws
    // FileWriteError; a partial file does not stay.
    static void createNew(const QString &fileName, const QByteArray &bytes);

    // Removes what replace() of fileName left behind when it was stopped, those at least age
    // old, and nothing else; returns how many went. Run it only while no other program can be
    // replacing the file.
    static int removeLeftovers(const QString &fileName, std::chrono::seconds age);

    // The file that fileName leads to: the path itself, or where its chain of links ends.
    static QString linkTarget(const QString &fileName);

    // What stands between a file's name and the random letters in the name of its temporary
    // file.
    static constexpr auto TemporaryInfix = ".brivando-new-";
};
