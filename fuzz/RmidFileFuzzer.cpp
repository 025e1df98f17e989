// Fuzzes the unwrapping of Windows' RMID form of a MIDI file, which the song-file check runs on
// every file a player drops into the songs folder: any bytes give a part that lies within them,
// the whole file for anything that is no RMID file; and any bytes wrapped as Windows wraps a
// song, after chunks of any sizes (odd ones padded), unwrap to exactly themselves.
#include "midi/RmidFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

constexpr qsizetype FormHeaderSize = 12;
constexpr qsizetype ChunkHeaderSize = 8;
constexpr int MostChunksBefore = 4;
// Chunks a player passes over; never "data".
constexpr const char *OtherChunkIds[MostChunksBefore] = { "LIST", "DISP", "junk", "DATA" };

std::optional<RmidFile::Part> unwrap(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return RmidFile::midiPart(buffer);
}

QByteArray littleEndian(qsizetype value)
{
    char bytes[4];
    qToLittleEndian<quint32>(quint32(value), bytes);
    return QByteArray(bytes, 4);
}

QByteArray chunk(const char *id, const QByteArray &contents)
{
    QByteArray bytes = QByteArray(id) + littleEndian(contents.size()) + contents;
    return contents.size() % 2 != 0 ? bytes + '\0' : bytes;
}

bool isRmid(const QByteArray &bytes)
{
    return bytes.size() >= FormHeaderSize && bytes.startsWith("RIFF")
        && bytes.mid(ChunkHeaderSize, 4) == "RMID";
}

// The input as a file: its part lies within it.
void checkAnyBytes(const QByteArray &bytes)
{
    const std::optional<RmidFile::Part> part = unwrap(bytes);
    if (!isRmid(bytes)) {
        if (!part || part->offset != 0 || part->size != bytes.size())
            std::abort();
        return;
    }
    if (part
        && (part->offset < FormHeaderSize + ChunkHeaderSize || part->size < 0
            || part->size > bytes.size() - part->offset))
        std::abort();
}

// The first byte says how many chunks come before the data, the next ones their sizes; the
// rest is the song.
void checkWrapped(const QByteArray &input)
{
    if (input.isEmpty())
        return;
    const int before = static_cast<std::uint8_t>(input[0]) % (MostChunksBefore + 1);
    if (input.size() < 1 + before)
        return;
    QByteArray body("RMID");
    for (int i = 0; i < before; ++i) {
        const int size = static_cast<std::uint8_t>(input[1 + i]);
        body += chunk(OtherChunkIds[i], QByteArray(size, char(i)));
    }
    const QByteArray song = input.mid(1 + before);
    const qsizetype songAt = FormHeaderSize - 4 + body.size() + ChunkHeaderSize;
    body += chunk("data", song);
    const QByteArray file = "RIFF" + littleEndian(body.size()) + body;
    const std::optional<RmidFile::Part> part = unwrap(file);
    if (!part || part->offset != songAt || file.mid(part->offset, part->size) != song)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    checkAnyBytes(input);
    checkWrapped(input);
    return 0;
}
