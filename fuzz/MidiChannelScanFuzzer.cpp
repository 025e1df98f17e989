// Fuzzes the scan of a song file, which reads every file a player drops into the songs folder:
// any bytes scan without harm, both ways of asking agree, and a file the scan read to its end
// scans the same with more bytes after it (nothing past the tracks the header announces is
// read).
#include "midi/MidiChannelScan.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView song(data, static_cast<qsizetype>(size));
    const MidiChannelScan::Facts facts = MidiChannelScan::scan(song);
    if (MidiChannelScan::channelsPlayingDefaultPreset(song) != facts.playingDefaultPreset) {
        std::abort();
    }
    if (!facts.playingDefaultPreset.all()) {
        const QByteArray longer = song.toByteArray() + song.toByteArray();
        const MidiChannelScan::Facts again = MidiChannelScan::scan(longer);
        if (again.playingDefaultPreset != facts.playingDefaultPreset
            || again.advancesTime != facts.advancesTime) {
            std::abort();
        }
    }
    return 0;
}
