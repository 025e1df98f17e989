#pragma once

#include <QByteArray>

#include <cstdint>

// Tiny standard MIDI files for the tests: one track of notes at 120 beats a minute.
namespace MidiBytes {

inline constexpr int TicksPerBeat = 480;

inline void appendBigEndian(QByteArray &bytes, std::uint32_t value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

inline void appendVariableLength(QByteArray &bytes, std::uint32_t value)
{
    QByteArray reversed;
    reversed.append(static_cast<char>(value & 0x7F));
    while ((value >>= 7) != 0) {
        reversed.append(static_cast<char>((value & 0x7F) | 0x80));
    }
    for (auto it = reversed.crbegin(); it != reversed.crend(); ++it) {
        bytes.append(*it);
    }
}

inline QByteArray file(const QByteArray &track)
{
    QByteArray bytes("MThd");
    appendBigEndian(bytes, 6, 4);
    appendBigEndian(bytes, 0, 2); // format 0
    appendBigEndian(bytes, 1, 2); // one track
    appendBigEndian(bytes, TicksPerBeat, 2);
    bytes.append("MTrk");
    appendBigEndian(bytes, static_cast<std::uint32_t>(track.size()), 4);
    bytes.append(track);
    return bytes;
}

// Notes one after another on channel 0 with the given General MIDI program, each lasting one
// beat (half a second); optionally after a text event of the given size, which makes the file
// as large as wanted.
inline QByteArray melody(int notes, int program = 0, qsizetype textBytes = 0)
{
    QByteArray track;
    if (textBytes > 0) {
        appendVariableLength(track, 0);
        track.append(char(0xFF)).append(char(0x01));
        appendVariableLength(track, static_cast<std::uint32_t>(textBytes));
        track.append(QByteArray(textBytes, 'x'));
    }
    appendVariableLength(track, 0);
    track.append(char(0xC0)).append(char(program));
    for (int i = 0; i < notes; ++i) {
        const char key = char(60 + (i % 12));
        appendVariableLength(track, 0);
        track.append(char(0x90)).append(key).append(char(100));
        appendVariableLength(track, TicksPerBeat);
        track.append(char(0x80)).append(key).append(char(0));
    }
    appendVariableLength(track, 0);
    track.append(char(0xFF)).append(char(0x2F)).append(char(0));
    return file(track);
}

// A song of no length at all: only the end of its track.
inline QByteArray emptySong()
{
    QByteArray track;
    appendVariableLength(track, 0);
    track.append(char(0xFF)).append(char(0x2F)).append(char(0));
    return file(track);
}

} // namespace MidiBytes
