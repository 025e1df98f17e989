#include "RmidFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QtEndian>

namespace {

constexpr QByteArrayView RiffId = "RIFF";
constexpr QByteArrayView RmidForm = "RMID";
constexpr QByteArrayView DataId = "data";
constexpr int IdSize = 4;
constexpr int SizeSize = 4;
constexpr qint64 ChunkHeaderSize = IdSize + SizeSize;
constexpr qint64 FormHeaderSize = ChunkHeaderSize + IdSize;
// Real files hold a chunk or two before the data (a title, a picture); a file of countless
// empty chunks is no song, and each would cost a read.
constexpr int MostChunksBeforeData = 64;

bool isRmid(QIODevice &file)
{
    const QByteArray head = file.read(FormHeaderSize);
    return head.size() == FormHeaderSize && head.first(IdSize) == RiffId
        && head.last(IdSize) == RmidForm;
}

} // namespace

std::optional<RmidFile::Part> RmidFile::midiPart(QIODevice &file)
{
    const qint64 fileSize = file.size();
    if (!file.seek(0) || !isRmid(file)) {
        return Part { 0, fileSize };
    }
    // The form's own size is passed over: writers in the wild get it wrong, and the chunks
    // are where the file says they are.
    qint64 at = FormHeaderSize;
    for (int chunk = 0; chunk < MostChunksBeforeData && fileSize - at >= ChunkHeaderSize; ++chunk) {
        if (!file.seek(at)) {
            return std::nullopt;
        }
        const QByteArray header = file.read(ChunkHeaderSize);
        if (header.size() != ChunkHeaderSize) {
            return std::nullopt;
        }
        const qint64 size = qFromLittleEndian<quint32>(header.constData() + IdSize);
        const qint64 contents = at + ChunkHeaderSize;
        if (header.first(IdSize) == DataId) {
            if (size > fileSize - contents) {
                return std::nullopt;
            }
            return Part { contents, size };
        }
        // Chunks begin on even offsets: an odd size is followed by a pad byte.
        at = contents + size + (size & 1);
    }
    return std::nullopt;
}
