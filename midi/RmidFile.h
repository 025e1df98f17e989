#pragma once

#include <QtGlobal>

#include <optional>

class QIODevice;

// Windows' own form of a MIDI file, "RMID": a RIFF file ("RIFF", its size, "RMID") whose
// "data" chunk holds a standard MIDI file, among other chunks (a title, a picture) that a
// player passes over. The Windows multimedia system plays such files from their data chunk,
// and many .mid files in the wild are of this form.
class RmidFile
{
public:
    // Where a file's standard MIDI bytes lie.
    struct Part
    {
        qint64 offset = 0;
        qint64 size = 0;
    };

    // The whole file for anything but an RMID file; the data chunk's contents for one, and
    // nothing when it has no data chunk lying whole inside the file. Reads only the headers
    // of the chunks before the data chunk, and leaves the file's position anywhere.
    static std::optional<Part> midiPart(QIODevice &file);
};
