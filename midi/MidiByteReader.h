#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>

// Reads the numbers of a standard MIDI file, never past its end: once something is missing,
// every later read fails too.
class MidiByteReader
{
public:
    explicit MidiByteReader(QByteArrayView bytes)
        : m_bytes(bytes)
    { }

    bool atEnd() const { return m_position >= m_bytes.size(); }
    qsizetype position() const { return m_position; }
    qsizetype remaining() const { return m_bytes.size() - m_position; }

    std::optional<std::uint8_t> byte()
    {
        if (atEnd()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(m_bytes[m_position++]);
    }

    std::optional<std::uint32_t> bigEndian(int size)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            const auto next = byte();
            if (!next) {
                return std::nullopt;
            }
            value = (value << 8) | *next;
        }
        return value;
    }

    // Seven bits a byte, the top bit set on all but the last; at most four bytes.
    std::optional<std::uint32_t> variableLength()
    {
        constexpr int MostBytes = 4;
        constexpr std::uint8_t More = 0x80;
        constexpr std::uint8_t SevenBits = 0x7F;
        std::uint32_t value = 0;
        for (int i = 0; i < MostBytes; ++i) {
            const auto next = byte();
            if (!next) {
                return std::nullopt;
            }
            value = (value << 7) | (*next & SevenBits);
            if (!(*next & More)) {
                return value;
            }
        }
        return std::nullopt;
    }

    std::optional<QByteArrayView> take(std::uint32_t size)
    {
        if (size > static_cast<std::uint64_t>(remaining())) {
            return std::nullopt;
        }
        const QByteArrayView part = m_bytes.sliced(m_position, size);
        m_position += size;
        return part;
    }

    bool skip(std::uint32_t size) { return take(size).has_value(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};
