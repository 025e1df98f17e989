#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Songs whose loudness was measured ahead, so that they sound without waiting for
// LoudnessAnalysis. The build measures the shipped songs with the same analysis the player
// runs, on the sound font it finds, and compiles the table into the program
// (brivando_loudness_table). A song is known by the SHA-256 of its bytes, and the whole table
// by what the measure depends on besides the song: the sound font and FluidSynth. An edited
// song, another sound font or another FluidSynth is measured as it plays, as any other song.
class KnownLoudness
{
public:
    // No song known.
    KnownLoudness() = default;

    // The table the build made, when it was made for this identity; else no song known.
    static KnownLoudness shipped(const QByteArray &identity);

    // What a measure depends on besides the song: the sound font's size and first bytes (its
    // name, version and copyright, and the start of its samples), and FluidSynth's version.
    // Empty when the sound font cannot be read.
    static QByteArray identity(const QString &soundFontPath, const char *fluidSynthVersion);

    std::optional<float> of(QByteArrayView song) const;
    // A song measured as it started, known from then on: it sounds at once when it starts
    // again.
    void remember(QByteArrayView song, float loudness);

    // The table as the build writes it: the same songs and figures give the same bytes.
    static QByteArray tableText(
        const QByteArray &identity, std::vector<std::pair<QByteArray, float>> songLoudness);

    // The resource the build compiles in.
    static constexpr auto ShippedTable = ":/midi/shipped-loudness.txt";

private:
    static QByteArray songKey(QByteArrayView song);
    static KnownLoudness parse(const QByteArray &text, const QByteArray &identity);

    QHash<QByteArray, float> m_loudness; // by songKey()
};
