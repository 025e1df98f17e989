#pragma once

#include <QByteArray>
#include <QtEndian>

#include <utility>
#include <vector>

// Windows' RMID form of a MIDI file, as its multimedia system writes it: "RIFF", the size of
// the rest, "RMID", then chunks, one of them "data" with the standard MIDI file. Odd-sized
// chunks are followed by a pad byte.
namespace RmidBytes {

using Chunk = std::pair<QByteArray, QByteArray>; // id, contents

inline void appendChunk(QByteArray &bytes, const Chunk &chunk)
{
    char size[4];
    qToLittleEndian<quint32>(quint32(chunk.second.size()), size);
    bytes.append(chunk.first).append(size, 4).append(chunk.second);
    if (chunk.second.size() % 2 != 0) {
        bytes.append('\0');
    }
}

// The song in a data chunk, after the chunks given and before those given after.
inline QByteArray wrapped(const QByteArray &midi, const std::vector<Chunk> &before = {},
    const std::vector<Chunk> &after = {})
{
    QByteArray body("RMID");
    for (const Chunk &chunk : before) {
        appendChunk(body, chunk);
    }
    appendChunk(body, { "data", midi });
    for (const Chunk &chunk : after) {
        appendChunk(body, chunk);
    }
    char size[4];
    qToLittleEndian<quint32>(quint32(body.size()), size);
    return QByteArray("RIFF").append(size, 4).append(body);
}

// A title, as Windows' media tools add one, of odd length so that a pad byte follows.
inline const Chunk Title { "LIST", QByteArray("INFOINAM\x07\0\0\0a song\0", 19) };

} // namespace RmidBytes
