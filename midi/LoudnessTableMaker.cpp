// Measures the loudness of the songs given, as the player would before playing them, and writes
// the table of KnownLoudness. Without FluidSynth or a sound font the table knows no song, and
// the player measures every song as it plays.
//
// Usage: brivando_loudness_table <table to write> <song>...

#include "FluidSynthPlayer.h"
#include "FluidSynthSession.h"
#include "KnownLoudness.h"
#include "SongFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fputs("usage: brivando_loudness_table <table to write> <song>...\n", stderr);
        return 2;
    }
    const QString tablePath = arguments.takeFirst();
    FluidSynthSession session(FluidSynthSession::Output::Memory,
        QString::fromLatin1(FluidSynthPlayer::DefaultSoundFontFolder));
    std::vector<std::pair<QByteArray, float>> songLoudness;
    if (session.setUp()) {
        for (const QString &path : arguments) {
            const std::optional<QByteArray> song = SongFile::read(path);
            const std::optional<float> loudness = session.measureLoudness(path);
            if (!song || !loudness) {
                std::fprintf(stderr, "cannot measure %s\n", qPrintable(path));
                return 1;
            }
            songLoudness.emplace_back(*song, *loudness);
        }
    }
    const QByteArray identity = session.soundFontIdentity();
    session.tearDown();
    QSaveFile table(tablePath);
    if (!table.open(QIODevice::WriteOnly)
        || table.write(KnownLoudness::tableText(identity, std::move(songLoudness))) < 0
        || !table.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(tablePath));
        return 1;
    }
    return 0;
}
