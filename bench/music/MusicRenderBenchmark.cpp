// CPU time per second of music: our player rendering the shipped songs into memory, against
// Debian's fluidsynth program rendering the same files with the same sound font and settings.
// Then the shipped songs one after another in a file of megabytes, against the first of them
// alone: the cost of a song must not grow with the size of its file. Each ratio is printed
// beside its target; the exit status is 1 when one is missed.
//
// Usage: bench_music_render [songs folder] [fluidsynth program]

#include "midi/FluidSynthPlayer.h"
#include "tests/support/MidiFileEdit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Repeats = 3;
constexpr int FramesPerBlock = 64; // what FluidSynth's audio drivers ask for at a time
constexpr int BytesPerRawFrame = 4; // 16-bit stereo
constexpr double RenderTarget = 1.10;
constexpr double LargeFileTarget = 1.5;
const QString SoundFont = QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2");

double seconds(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the program to its end; its user and system CPU seconds, or a negative number.
double runForCpuSeconds(const QStringList &arguments)
{
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    for (const QString &argument : arguments) {
        storage.push_back(argument.toLocal8Bit());
    }
    for (QByteArray &argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct CommandLineRun
{
    double cpuSeconds = -1.0;
    int frames = 0;
};

CommandLineRun renderWithCommandLine(
    const QString &program, const QString &song, const QString &output)
{
    const QStringList arguments { program, u"-ni"_s, u"-q"_s, u"-r"_s, u"44100"_s, u"-T"_s,
        u"raw"_s, u"-F"_s, output, u"-o"_s, u"synth.dynamic-sample-loading=1"_s, u"-o"_s,
        u"synth.lock-memory=0"_s, SoundFont, song };
    CommandLineRun best;
    for (int i = 0; i < Repeats; ++i) {
        const double cpu = runForCpuSeconds(arguments);
        if (cpu >= 0.0 && (best.cpuSeconds < 0.0 || cpu < best.cpuSeconds)) {
            best.cpuSeconds = cpu;
        }
    }
    best.frames = static_cast<int>(QFileInfo(output).size() / BytesPerRawFrame);
    return best;
}

double renderWithOurPlayer(const QString &song, int frames)
{
    // Includes FluidSynth's reading of the song at its first tick.
    double best = -1.0;
    std::vector<float> left(FramesPerBlock);
    std::vector<float> right(FramesPerBlock);
    for (int i = 0; i < Repeats; ++i) {
        FluidSynthPlayer player(FluidSynthPlayer::Output::Memory);
        player.waitUntilReady();
        player.open(song);
        player.playLooped();
        const double start = threadCpuSeconds();
        for (int done = 0; done < frames; done += FramesPerBlock) {
            player.renderFrames(left.data(), right.data(), FramesPerBlock);
        }
        const double cpu = threadCpuSeconds() - start;
        best = best < 0.0 ? cpu : std::min(best, cpu);
    }
    return best;
}

std::vector<MidiFileEdit::Song> readSongs(const QDir &folder, const QStringList &names)
{
    std::vector<MidiFileEdit::Song> songs;
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            if (auto song = MidiFileEdit::parse(file.readAll())) {
                songs.push_back(std::move(*song));
            }
        }
    }
    return songs;
}

// The first seconds of the songs one after another in a large file, which begins with the first
// song, against that song alone: the same music. Returns the ratio.
double largeFileRatio(const QDir &songs, const QStringList &names, const QString &scratch)
{
    constexpr qsizetype LargeFileBytes = 4 * 1024 * 1024;
    constexpr double MusicSeconds = 30.0;
    const QByteArray large = MidiFileEdit::repeatedUntil(readSongs(songs, names), LargeFileBytes);
    QFile file(QDir(scratch).filePath(QStringLiteral("large.mid")));
    if (large.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(large) != large.size()) {
        return -1.0;
    }
    file.close();
    const int frames = static_cast<int>(MusicSeconds * FluidSynthPlayer::SampleRate);
    const double small = renderWithOurPlayer(songs.filePath(names.first()), frames);
    const double big = renderWithOurPlayer(file.fileName(), frames);
    std::printf("first %.0f s of %s: %.2f ms CPU per second of music alone (%lld bytes), %.2f at "
                "the start of all songs one after another (%.1f MB)\n",
        MusicSeconds, qPrintable(names.first()), 1000 * small / MusicSeconds,
        static_cast<long long>(QFileInfo(songs.filePath(names.first())).size()),
        1000 * big / MusicSeconds, double(large.size()) / (1024 * 1024));
    return big / small;
}

bool report(const char *what, double ratio, double target)
{
    const bool met = ratio <= target;
    std::printf(
        "%-50s %6.2fx (target <= %.2fx: %s)\n", what, ratio, target, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString folder
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(BRIVANDO_SONGS_SOURCE_DIR);
    const QString program
        = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("fluidsynth");
    const QDir songs(folder);
    const QStringList names = songs.entryList({ u"*.mid"_s }, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        std::fprintf(stderr, "no songs in %s\n", qPrintable(folder));
        return 1;
    }
    QTemporaryDir scratch;
    const QString output = scratch.filePath(u"out.raw"_s);

    // What the command line spends on starting and loading the sound font, with no song.
    QFile emptySong(scratch.filePath(u"empty.mid"_s));
    emptySong.open(QIODevice::WriteOnly);
    emptySong.write(QByteArray::fromHex("4d546864000000060000000101e04d54726b0000000400ff2f00"));
    emptySong.close();
    const double startupCpu
        = renderWithCommandLine(program, emptySong.fileName(), output).cpuSeconds;

    std::printf("%-22s %8s %12s %12s %12s %7s\n", "song", "music s", "ours ms/s", "cli ms/s",
        "cli-start", "ratio");
    double oursTotal = 0.0;
    double cliTotal = 0.0;
    double musicTotal = 0.0;
    for (const QString &name : names) {
        const CommandLineRun cli = renderWithCommandLine(program, songs.filePath(name), output);
        if (cli.cpuSeconds < 0.0 || cli.frames == 0) {
            std::fprintf(stderr, "%s: the fluidsynth program failed\n", qPrintable(name));
            return 1;
        }
        const double music = double(cli.frames) / FluidSynthPlayer::SampleRate;
        const double ours = renderWithOurPlayer(songs.filePath(name), cli.frames);
        const double cliRendering = std::max(cli.cpuSeconds - startupCpu, 1e-6);
        std::printf("%-22s %8.1f %12.2f %12.2f %12.2f %7.2f\n", qPrintable(name), music,
            1000 * ours / music, 1000 * cli.cpuSeconds / music, 1000 * cliRendering / music,
            ours / cliRendering);
        oursTotal += ours;
        cliTotal += cliRendering;
        musicTotal += music;
    }
    std::printf("all songs: %.1f s of music; ours %.2f ms CPU per second, fluidsynth %.2f "
                "(its start-up of %.0f ms taken off)\n",
        musicTotal, 1000 * oursTotal / musicTotal, 1000 * cliTotal / musicTotal, 1000 * startupCpu);
    bool met = report("rendering CPU over fluidsynth's", oursTotal / cliTotal, RenderTarget);
    const double large = largeFileRatio(songs, names, scratch.path());
    if (large <= 0.0)
        return 1;
    met &= report("a 4 MB song's first seconds over the song alone", large, LargeFileTarget);
    return met ? 0 : 1;
}
