/*
 * Finds a song's loudness by a hash of its bytes, in a table read from a compiled-in resource.
 * shipped() passes the resource's text to parse(), which accepts it only when the first line
 * equals the caller's identity; of() then answers from the resulting map, and remember() adds to
 * that map in memory only. tableText() writes the format that parse() reads, so the two must
 * change together.
 */
#include "KnownLoudness.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

namespace {

// Enough of a sound font to tell it from another: its INFO list, and the start of its samples.
constexpr qint64 SoundFontHeadBytes = 8 * 1024;
// Nine significant digits read back as the same float.
constexpr int FloatDigits = 9;
constexpr char Separator = ' ';
constexpr char LineEnd = '\n';

} // namespace

KnownLoudness KnownLoudness::shipped(const QByteArray &identity)
{
    QFile table(QString::fromLatin1(ShippedTable));
    // identity() gives an empty result for an unreadable sound font; in parse() that would match a
    // text whose first line is empty.
    if (identity.isEmpty() || !table.open(QIODevice::ReadOnly)) {
        return {};
    }
    return parse(table.readAll(), identity);
}

QByteArray KnownLoudness::identity(const QString &soundFontPath, const char *fluidSynthVersion)
{
    QFile soundFont(soundFontPath);
    if (!soundFont.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(fluidSynthVersion));
    // Keeps the fields apart: without it, version "2.3" with size 45 and version "2.34" with size
    // 5 would hash alike.
    hash.addData(QByteArrayView(&LineEnd, 1));
    hash.addData(QByteArray::number(soundFont.size()));
    hash.addData(QByteArrayView(&LineEnd, 1));
    hash.addData(soundFont.read(SoundFontHeadBytes));
    return hash.result().toHex();
}

std::optional<float> KnownLoudness::of(QByteArrayView song) const
{
    if (m_loudness.isEmpty()) {
        return std::nullopt;
    }
    const auto found = m_loudness.constFind(songKey(song));
    if (found == m_loudness.cend()) {
        return std::nullopt;
    }
    return *found;
}

void KnownLoudness::remember(QByteArrayView song, float loudness)
{
    m_loudness.insert(songKey(song), loudness);
}

// The identity on the first line, then a line for each song: its key and its loudness.
QByteArray KnownLoudness::tableText(
    const QByteArray &identity, std::vector<std::pair<QByteArray, float>> songLoudness)
{
    QByteArray text = identity + LineEnd;
    std::vector<std::pair<QByteArray, float>> lines;
    for (const auto &[song, loudness] : songLoudness) {
        lines.emplace_back(songKey(song), loudness);
    }
    // Ordered by key, so the order of the caller's songs does not show in the text.
    std::sort(lines.begin(), lines.end());
    for (const auto &[key, loudness] : lines) {
        text += key + Separator + QByteArray::number(loudness, 'g', FloatDigits) + LineEnd;
    }
    return text;
}

QByteArray KnownLoudness::songKey(QByteArrayView song)
{
    // Hex digits never contain Separator or LineEnd, so a key stays one field in the table.
    return QCryptographicHash::hash(song, QCryptographicHash::Sha256).toHex();
}

KnownLoudness KnownLoudness::parse(const QByteArray &text, const QByteArray &identity)
{
    KnownLoudness known;
    const QList<QByteArray> lines = text.split(LineEnd);
    if (lines.isEmpty() || lines.first() != identity) {
        return known;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(Separator);
        bool isNumber = false;
        // Without exactly two fields isNumber stays false and the line is skipped, as happens to
        // the empty piece after the last LineEnd.
        const float loudness = fields.size() == 2 ? fields[1].toFloat(&isNumber) : 0.0F;
        if (isNumber) {
            known.m_loudness.insert(fields[0], loudness);
        }
    }
    return known;
}
