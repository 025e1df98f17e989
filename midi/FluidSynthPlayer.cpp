#include "FluidSynthPlayer.h"

#include "FluidSynthLibrary.h"
#include "FluidSynthLog.h"
#include "LoudnessLeveller.h"
#include "LoudnessMeter.h"
#include "MidiChannelScan.h"
#include "SongPasses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace {

// Tried in this order. JACK is left out on purpose: its first try can start a jackd server and
// take seconds.
constexpr std::array AudioDrivers { "pulseaudio", "alsa" };
// ALSA's buffer: two periods, one rendered while the other plays.
constexpr int AlsaPeriods = 2;
// How long the audio output stays open after the music stops. The stop and the start of a
// switch of songs come within microseconds and keep it; after a real stop, closing it soon
// drops the music the sound server still holds, up to a period.
constexpr std::chrono::milliseconds OutputLingers { 50 };
// While a song plays the worker looks this often whether the audio output still runs.
// A sound server that ends (a crash, an update) takes the output with it: the driver's thread
// stops without a word, and only a new output reaches the server that comes back.
constexpr std::chrono::milliseconds OutputWatch { 1000 };
// An output whose thread has not asked for music this long after it opened never started.
// Longer than any wait between periods: a sound server may take seconds' worth of music at a
// time from a stream (a null sink, a sink that is busy), and the driver's thread then waits
// between its asks for as long.
constexpr std::chrono::seconds OutputNeverStarted { 5 };
const QString ThreadsOfThisProcess = QStringLiteral("/proc/self/task/%1");

// Preferred sound fonts; any other *.sf2 of the folder is the last resort.
constexpr std::array PreferredSoundFonts { "default-GM.sf2", "FluidR3_GM.sf2" };
const QString SoundFontPattern = QStringLiteral("*.sf2");

constexpr QByteArrayView MidiFileSignature = "MThd";
constexpr int LoopForever = -1;
constexpr int AllChannels = -1;
constexpr int AllEffectGroups = -1;
constexpr int Off = 0;
constexpr int On = 1;
constexpr int FirstEffectGroup = 0;
constexpr int KeepPresets = 0;
constexpr int DefaultProgram = 0;
constexpr int NoBankOffset = 0;
// Sound fonts number their banks from 0 to 16383: with this offset no bank is found at all.
constexpr int BankOffsetPastEveryBank = 1 << 20;

void forwardFluidSynthLog(int level, const char *message, void *)
{
    qCDebug(lcFluidSynth, "fluidsynth (%d): %s", level, message);
}

// libasound writes "ALSA lib ..." lines straight to stderr when no device answers.
void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) { }

void routeLibraryMessages(const FluidSynthLibrary &fluid)
{
    static std::once_flag once;
    std::call_once(once, [&fluid] {
        for (const int level : { FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG }) {
            fluid.fluid_set_log_function(level, forwardFluidSynthLog, nullptr);
        }
        fluid.snd_lib_error_set_handler(ignoreAlsaError);
    });
}

// A song's loudness is measured on excerpts spread over it, rendered at full speed before it
// plays: a quiet introduction, a loud refrain and a soft ending each count, in a few dozen
// milliseconds of rendering.
constexpr int LoudnessExcerpts = 4;
constexpr double LoudnessExcerptSeconds = 4.0;
constexpr int AnalysisBlockFrames = 4096; // rendered at a time, between looks for new requests
// The first block rendered loads the song; FluidSynth's player runs once every 64 frames.
constexpr int LoadingFrames = 64;

void setUnlessSet(const char *name, const char *value)
{
    if (!qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
}

// FluidSynth's PulseAudio driver calls its stream "FluidSynth", with no icon, and has no
// setting for either. PulseAudio's client library adds the properties it finds in the process's
// environment to every connection: PULSE_PROP_<key> where the program set none, and
// PULSE_PROP_OVERRIDE_<key> over what it set. So they go into the environment once, while the
// program starts its music and before the worker opens any connection; what the user set there
// stays.
void nameTheStreamInTheEnvironment()
{
    setUnlessSet("PULSE_PROP_OVERRIDE_application.name", FluidSynthPlayer::StreamApplicationName);
    setUnlessSet("PULSE_PROP_application.icon_name", FluidSynthPlayer::StreamIconName);
}

QStringList soundFontCandidates(const QString &folder)
{
    const QDir dir(folder);
    QStringList candidates;
    for (const char *name : PreferredSoundFonts) {
        candidates.append(dir.filePath(QString::fromLatin1(name)));
    }
    for (const QString &name : dir.entryList({ SoundFontPattern }, QDir::Files, QDir::Name)) {
        candidates.append(dir.filePath(name));
    }
    return candidates;
}

bool startsAsMidiFile(QFile &file)
{
    return file.read(MidiFileSignature.size()) == MidiFileSignature;
}

// A regular file of a song's size that begins as a standard MIDI file; nothing more is read.
bool looksLikeASong(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > FluidSynthPlayer::MaxSongBytes) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && startsAsMidiFile(file);
}

// The whole song, read again on the worker: the file may have changed since it was opened.
// Nothing for a file that cannot be played.
std::optional<QByteArray> readSong(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > FluidSynthPlayer::MaxSongBytes
        || !startsAsMidiFile(file) || !file.seek(0)) {
        return std::nullopt;
    }
    QByteArray song = file.read(FluidSynthPlayer::MaxSongBytes + 1);
    if (song.size() > FluidSynthPlayer::MaxSongBytes) {
        return std::nullopt;
    }
    return song;
}

} // namespace

// Everything the worker uses. Shared between the player and the worker, so that a worker left
// stuck in the audio driver by the destructor never touches freed memory.
class FluidSynthPlayer::Engine
{
public:
    Engine(Output output, const QString &soundFontFolder)
        : m_output(output)
        , m_soundFontFolder(soundFontFolder)
    { }

    // Any thread.
    void open(const QString &path)
    {
        changeRequest([&path](Request &request) {
            request.path = path;
            ++request.openings;
            request.playing = false;
        });
    }
    void setPlaying(bool playing)
    {
        changeRequest([playing](Request &request) { request.playing = playing; });
    }
    void close()
    {
        changeRequest([](Request &request) {
            request.path.clear();
            request.playing = false;
        });
    }
    void quit();
    bool waitUntilFinished(std::chrono::milliseconds limit);
    bool waitUntilReady();
    void renderWhenCarriedOut(float *left, float *right, int frames);

    // The worker.
    void run();

private:
    struct Request
    {
        QString path; // empty: nothing open
        std::uint64_t openings = 0; // tells a reopened file from the one read before
        bool playing = false;
    };

    void changeRequest(const std::function<void(Request &)> &change);
    bool hasWork() const { return m_quit || m_carriedOut != m_requested; } // under m_mutex
    bool waitForWork(std::unique_lock<std::mutex> &lock);
    void waitOrElse(std::unique_lock<std::mutex> &lock, std::chrono::milliseconds limit,
        void (Engine::*work)());
    void setUp();
    bool loadSoundFont();
    bool hasNewerRequest(std::uint64_t requested);
    void carryOut(const Request &request, std::uint64_t requested);
    const QByteArray *song(const Request &request);
    bool startSong(const QByteArray &song, std::uint64_t requested);
    void resetSynthForSong();
    void resetWithoutInstruments();
    std::optional<float> measureLoudness(const QByteArray &song, std::uint64_t requested);
    fluid_player_t *startAnalysis(const QByteArray &song);
    bool renderExcerpts(fluid_player_t *player, LoudnessMeter &meter, std::uint64_t requested);
    void endAnalysis(fluid_player_t *player);
    void silence();
    void deletePlayer();
    void deleteFluidPlayer(fluid_player_t *player);
    void setEffectLevels(double reverb, double chorus);
    void openAudioOutput();
    void closeAudioOutput();
    bool audioOutputHasStopped() const;
    void keepAudioOutputAlive();
    void tearDown();

    // The audio driver's thread, and renderFrames().
    static int renderForDriver(void *engine, int frames, int, float **, int outputs, float **out);
    void render(float *left, float *right, int frames);

    const Output m_output;
    const QString m_soundFontFolder;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Guarded by m_mutex.
    Request m_request;
    std::uint64_t m_requested = 0;
    std::uint64_t m_carriedOut = 0;
    bool m_ready = false;
    bool m_hasSoundFont = false;
    bool m_quit = false;
    bool m_finished = false;

    // Rendering and every change to the player, the channels and the effects take turns: a
    // song deleted while the audio thread renders it corrupts FluidSynth's memory.
    std::mutex m_renderMutex;

    // Owned by the worker; render() uses m_fluid and m_synth only once the worker is ready.
    // m_fluid stays null when FluidSynth cannot be loaded.
    const FluidSynthLibrary *m_fluid = nullptr;
    fluid_settings_t *m_settings = nullptr;
    fluid_synth_t *m_synth = nullptr;
    fluid_audio_driver_t *m_driver = nullptr;
    // The driver's thread, once it has asked for music (0 before): its end, which the driver
    // does not tell, is the output's end.
    std::atomic<pid_t> m_outputThread { 0 };
    std::chrono::steady_clock::time_point m_outputOpened;
    fluid_player_t *m_player = nullptr; // guarded by m_renderMutex
    std::unique_ptr<SongPasses> m_passes; // m_player's; guarded by m_renderMutex
    LoudnessLeveller m_leveller { SampleRate }; // guarded by m_renderMutex
    // While a song's loudness is measured the synthesiser renders for the measure, and the
    // output hears silence. Guarded by m_renderMutex.
    bool m_analysing = false;
    int m_soundFontId = -1; // none loaded
    double m_reverbLevel = 0.0;
    double m_chorusLevel = 0.0;
    std::uint64_t m_songOpening = 0; // the opening m_song was read for; 0 for none
    std::optional<QByteArray> m_song;
    MidiChannelScan::Facts m_songFacts; // of m_song
};

void FluidSynthPlayer::Engine::changeRequest(const std::function<void(Request &)> &change)
{
    {
        std::lock_guard lock(m_mutex);
        change(m_request);
        ++m_requested;
    }
    m_changed.notify_all();
}

void FluidSynthPlayer::Engine::quit()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
}

bool FluidSynthPlayer::Engine::waitUntilFinished(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_finished; });
}

bool FluidSynthPlayer::Engine::waitUntilReady()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready; });
    return m_hasSoundFont;
}

void FluidSynthPlayer::Engine::renderWhenCarriedOut(float *left, float *right, int frames)
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready && m_carriedOut == m_requested; });
    }
    std::fill_n(left, frames, 0.0F);
    std::fill_n(right, frames, 0.0F);
    if (m_output == Output::Memory && m_synth) {
        render(left, right, frames);
    }
}

void FluidSynthPlayer::Engine::run()
{
    std::unique_lock lock(m_mutex);
    // The synthesiser and its sound font cost tens of megabytes, so a run that never plays a
    // song never pays for them.
    if (m_output == Output::SoundServer) {
        m_changed.wait(lock, [this] { return m_quit || m_requested > 0; });
    }
    if (!m_quit) {
        lock.unlock();
        setUp();
        lock.lock();
        m_ready = true;
        m_changed.notify_all();
        while (waitForWork(lock)) {
            const Request request = m_request;
            const std::uint64_t requested = m_requested;
            lock.unlock();
            carryOut(request, requested);
            lock.lock();
            m_carriedOut = requested;
            m_changed.notify_all();
        }
        lock.unlock();
        tearDown();
        lock.lock();
    }
    m_finished = true;
    m_changed.notify_all();
}

// Waits for a new request (true) or the end (false). An audio output with no song to play is
// closed once it has lingered; while a song plays, a stopped output is replaced.
bool FluidSynthPlayer::Engine::waitForWork(std::unique_lock<std::mutex> &lock)
{
    while (!hasWork()) {
        if (m_driver && !m_player) {
            waitOrElse(lock, OutputLingers, &Engine::closeAudioOutput);
        } else if (m_player && m_output == Output::SoundServer) {
            waitOrElse(lock, OutputWatch, &Engine::keepAudioOutputAlive);
        } else {
            m_changed.wait(lock, [this] { return hasWork(); });
        }
    }
    return !m_quit;
}

// Waits for a request at most the given time; when none came, does the given work without
// holding the lock.
void FluidSynthPlayer::Engine::waitOrElse(
    std::unique_lock<std::mutex> &lock, std::chrono::milliseconds limit, void (Engine::*work)())
{
    if (m_changed.wait_for(lock, limit, [this] { return hasWork(); })) {
        return;
    }
    lock.unlock();
    (this->*work)();
    lock.lock();
}

void FluidSynthPlayer::Engine::setUp()
{
    m_fluid = FluidSynthLibrary::instance();
    if (!m_fluid) {
        return;
    }
    routeLibraryMessages(*m_fluid);
    m_settings = m_fluid->new_fluid_settings();
    m_fluid->fluid_settings_setnum(m_settings, "synth.sample-rate", SampleRate);
    // Only the instruments a song uses take memory; locking them would hit an ordinary user's
    // small memory-lock limit.
    m_fluid->fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
    m_fluid->fluid_settings_setint(m_settings, "synth.lock-memory", 0);
    m_fluid->fluid_settings_setint(m_settings, "synth.polyphony", Polyphony);
    // The loop point keeps ringing notes (SongPasses puts back what the song changed); a new
    // song gets its reset from startSong().
    m_fluid->fluid_settings_setint(m_settings, "player.reset-synth", 0);
    m_fluid->fluid_settings_setint(m_settings, "audio.period-size", PeriodFrames);
    m_fluid->fluid_settings_setint(m_settings, "audio.periods", AlsaPeriods);
    // The driver puts it into the environment as PULSE_PROP_media.role.
    m_fluid->fluid_settings_setstr(m_settings, "audio.pulseaudio.media-role", StreamRole);
    m_synth = m_fluid->new_fluid_synth(m_settings);
    if (m_synth) {
        m_fluid->fluid_synth_get_reverb_group_level(m_synth, FirstEffectGroup, &m_reverbLevel);
        m_fluid->fluid_synth_get_chorus_group_level(m_synth, FirstEffectGroup, &m_chorusLevel);
    }
    const bool hasSoundFont = m_synth && loadSoundFont();
    std::lock_guard lock(m_mutex);
    m_hasSoundFont = hasSoundFont;
}

bool FluidSynthPlayer::Engine::loadSoundFont()
{
    for (const QString &candidate : soundFontCandidates(m_soundFontFolder)) {
        if (!QFile::exists(candidate)) {
            continue;
        }
        // No instruments yet: startSong() chooses them once it knows which the song plays.
        m_soundFontId = m_fluid->fluid_synth_sfload(
            m_synth, QFile::encodeName(candidate).constData(), KeepPresets);
        if (m_soundFontId != FLUID_FAILED) {
            return true;
        }
    }
    return false;
}

bool FluidSynthPlayer::Engine::hasNewerRequest(std::uint64_t requested)
{
    std::lock_guard lock(m_mutex);
    return m_quit || m_requested != requested;
}

// A request that a newer one overtakes while the song is measured is left unfinished: the
// newer one comes next.
void FluidSynthPlayer::Engine::carryOut(const Request &request, std::uint64_t requested)
{
    if (!m_synth) {
        return;
    }
    const QByteArray *playing = request.playing ? song(request) : nullptr;
    if (!playing) {
        silence();
        return;
    }
    if (startSong(*playing, requested)) {
        keepAudioOutputAlive();
    }
}

// The song of the request, read and scanned when it was opened anew; null when it cannot be
// played.
const QByteArray *FluidSynthPlayer::Engine::song(const Request &request)
{
    if (m_songOpening != request.openings) {
        m_song = readSong(request.path);
        m_songOpening = request.openings;
        if (m_song) {
            m_songFacts = MidiChannelScan::scan(*m_song);
        }
        if (m_song && !m_songFacts.advancesTime) {
            m_song.reset();
        }
    }
    return m_song ? &*m_song : nullptr;
}

// False when a newer request came while the song was measured.
bool FluidSynthPlayer::Engine::startSong(const QByteArray &song, std::uint64_t requested)
{
    const std::optional<float> loudness = measureLoudness(song, requested);
    if (!loudness) {
        return false;
    }
    std::lock_guard lock(m_renderMutex);
    resetSynthForSong();
    m_leveller.startSong(*loudness);
    m_passes = std::make_unique<SongPasses>(*m_fluid, m_synth, m_songFacts.playingDefaultPreset);
    m_player = m_fluid->new_fluid_player(m_synth);
    if (m_player) {
        m_passes->attach(m_player);
        m_fluid->fluid_player_add_mem(m_player, song.constData(), static_cast<size_t>(song.size()));
        m_fluid->fluid_player_play(m_player);
    }
    return true;
}

// Each song starts from the instruments and controllers of a fresh synthesiser, with nothing
// sounding. The reset would give every channel the piano and the drum channel its kit, loading
// their samples; with the banks out of its reach it gives none, and only the channels that
// play before choosing an instrument get theirs. Under m_renderMutex.
void FluidSynthPlayer::Engine::resetSynthForSong()
{
    deletePlayer();
    resetWithoutInstruments();
    for (int channel = 0; channel < MidiChannelScan::ChannelCount; ++channel) {
        if (m_songFacts.playingDefaultPreset[channel]) {
            m_fluid->fluid_synth_program_change(m_synth, channel, DefaultProgram);
        }
    }
    setEffectLevels(m_reverbLevel, m_chorusLevel);
}

// Ends every voice at once and gives no channel an instrument, so that no samples are loaded.
// Under m_renderMutex.
void FluidSynthPlayer::Engine::resetWithoutInstruments()
{
    m_fluid->fluid_synth_set_bank_offset(m_synth, m_soundFontId, BankOffsetPastEveryBank);
    m_fluid->fluid_synth_system_reset(m_synth);
    m_fluid->fluid_synth_set_bank_offset(m_synth, m_soundFontId, NoBankOffset);
}

// How loud the song is, from excerpts rendered ahead on this thread; nothing when a newer
// request came meanwhile.
std::optional<float> FluidSynthPlayer::Engine::measureLoudness(
    const QByteArray &song, std::uint64_t requested)
{
    LoudnessMeter meter(SampleRate);
    fluid_player_t *player = startAnalysis(song);
    const bool finished = !player || renderExcerpts(player, meter, requested);
    endAnalysis(player);
    if (!finished) {
        return std::nullopt;
    }
    return meter.loudness();
}

fluid_player_t *FluidSynthPlayer::Engine::startAnalysis(const QByteArray &song)
{
    std::lock_guard lock(m_renderMutex);
    m_analysing = true;
    resetSynthForSong();
    // The effects change the loudness little and would cost as much as the voices.
    m_fluid->fluid_synth_reverb_on(m_synth, AllEffectGroups, Off);
    m_fluid->fluid_synth_chorus_on(m_synth, AllEffectGroups, Off);
    fluid_player_t *player = m_fluid->new_fluid_player(m_synth);
    if (player) {
        m_fluid->fluid_player_add_mem(player, song.constData(), static_cast<size_t>(song.size()));
        m_fluid->fluid_player_play(player);
    }
    return player;
}

// False when a newer request came.
bool FluidSynthPlayer::Engine::renderExcerpts(
    fluid_player_t *player, LoudnessMeter &meter, std::uint64_t requested)
{
    std::array<float, AnalysisBlockFrames> left {}, right {};
    const auto renderBlock = [&](int frames) {
        std::lock_guard lock(m_renderMutex);
        m_fluid->fluid_synth_write_float(m_synth, frames, left.data(), 0, 1, right.data(), 0, 1);
    };
    renderBlock(LoadingFrames);
    const int totalTicks = m_fluid->fluid_player_get_total_ticks(player);
    if (totalTicks <= 0) {
        return true; // nothing to play, as the player will find
    }
    // Looping, the player never runs out of music before an excerpt ends.
    m_fluid->fluid_player_set_loop(player, LoopForever);
    const int excerptFrames = int(LoudnessExcerptSeconds * SampleRate);
    for (int excerpt = 0; excerpt < LoudnessExcerpts; ++excerpt) {
        if (excerpt > 0) {
            m_fluid->fluid_player_seek(
                player, int(static_cast<long long>(totalTicks) * excerpt / LoudnessExcerpts));
        }
        for (int done = 0; done < excerptFrames; done += AnalysisBlockFrames) {
            if (hasNewerRequest(requested)) {
                return false;
            }
            renderBlock(AnalysisBlockFrames);
            meter.add(left.data(), right.data(), AnalysisBlockFrames);
        }
    }
    return true;
}

void FluidSynthPlayer::Engine::endAnalysis(fluid_player_t *player)
{
    std::lock_guard lock(m_renderMutex);
    deleteFluidPlayer(player);
    // The output never heard these voices, so they may end without a fade.
    resetWithoutInstruments();
    m_fluid->fluid_synth_reverb_on(m_synth, AllEffectGroups, On);
    m_fluid->fluid_synth_chorus_on(m_synth, AllEffectGroups, On);
    m_analysing = false;
}

void FluidSynthPlayer::Engine::silence()
{
    std::lock_guard lock(m_renderMutex);
    deletePlayer();
    m_fluid->fluid_synth_all_sounds_off(m_synth, AllChannels);
    // The reverb and chorus would ring on for a second; nothing clears them, so they are
    // muted until the next song.
    setEffectLevels(0.0, 0.0);
}

void FluidSynthPlayer::Engine::deletePlayer()
{
    deleteFluidPlayer(m_player);
    m_player = nullptr;
}

void FluidSynthPlayer::Engine::deleteFluidPlayer(fluid_player_t *player)
{
    if (player) {
        m_fluid->fluid_player_stop(player);
        m_fluid->delete_fluid_player(player);
    }
}

void FluidSynthPlayer::Engine::setEffectLevels(double reverb, double chorus)
{
    m_fluid->fluid_synth_set_reverb_group_level(m_synth, AllEffectGroups, reverb);
    m_fluid->fluid_synth_set_chorus_group_level(m_synth, AllEffectGroups, chorus);
}

// Opens an output where there is none, and a new one where the last has stopped. When the sound
// server is away both fail at once, and the next look tries again.
void FluidSynthPlayer::Engine::keepAudioOutputAlive()
{
    if (audioOutputHasStopped()) {
        closeAudioOutput();
    }
    openAudioOutput();
}

bool FluidSynthPlayer::Engine::audioOutputHasStopped() const
{
    if (!m_driver) {
        return false;
    }
    const pid_t thread = m_outputThread.load();
    if (thread == 0) {
        return std::chrono::steady_clock::now() - m_outputOpened > OutputNeverStarted;
    }
    return !QFileInfo::exists(ThreadsOfThisProcess.arg(thread));
}

// Never under m_renderMutex: the driver's thread needs it to finish a period.
void FluidSynthPlayer::Engine::openAudioOutput()
{
    if (m_output != Output::SoundServer || m_driver) {
        return;
    }
    m_outputThread = 0;
    m_outputOpened = std::chrono::steady_clock::now();
    for (const char *driver : AudioDrivers) {
        m_fluid->fluid_settings_setstr(m_settings, "audio.driver", driver);
        m_driver = m_fluid->new_fluid_audio_driver2(m_settings, renderForDriver, this);
        if (m_driver) {
            return;
        }
    }
}

void FluidSynthPlayer::Engine::closeAudioOutput()
{
    if (m_driver) {
        m_fluid->delete_fluid_audio_driver(m_driver);
        m_driver = nullptr;
    }
}

void FluidSynthPlayer::Engine::tearDown()
{
    if (!m_fluid) {
        return;
    }
    closeAudioOutput();
    deletePlayer();
    if (m_synth) {
        m_fluid->delete_fluid_synth(m_synth);
    }
    m_fluid->delete_fluid_settings(m_settings);
}

int FluidSynthPlayer::Engine::renderForDriver(
    void *engine, int frames, int, float **, int outputs, float **out)
{
    if (outputs < 2) {
        return FLUID_FAILED;
    }
    auto *self = static_cast<Engine *>(engine);
    self->m_outputThread.store(gettid(), std::memory_order_relaxed);
    self->render(out[0], out[1], frames);
    return FLUID_OK;
}

void FluidSynthPlayer::Engine::render(float *left, float *right, int frames)
{
    std::lock_guard lock(m_renderMutex);
    if (m_analysing) {
        std::fill_n(left, frames, 0.0F);
        std::fill_n(right, frames, 0.0F);
        return;
    }
    m_fluid->fluid_synth_write_float(m_synth, frames, left, 0, 1, right, 0, 1);
    m_leveller.process(left, right, frames);
}

FluidSynthPlayer::FluidSynthPlayer(Output output, const QString &soundFontFolder)
    : m_engine(std::make_shared<Engine>(output, soundFontFolder))
{
    if (output == Output::SoundServer) {
        nameTheStreamInTheEnvironment();
    }
    m_worker = std::thread([engine = m_engine] { engine->run(); });
}

FluidSynthPlayer::~FluidSynthPlayer()
{
    m_engine->quit();
    if (m_engine->waitUntilFinished(ExitWait)) {
        m_worker.join();
    } else {
        m_worker.detach();
    }
}

bool FluidSynthPlayer::open(const QString &path)
{
    if (!looksLikeASong(path)) {
        return false;
    }
    m_engine->open(path);
    return true;
}

void FluidSynthPlayer::playLooped()
{
    m_engine->setPlaying(true);
}

void FluidSynthPlayer::stop()
{
    m_engine->setPlaying(false);
}

void FluidSynthPlayer::close()
{
    m_engine->close();
}

void FluidSynthPlayer::renderFrames(float *left, float *right, int frames)
{
    m_engine->renderWhenCarriedOut(left, right, frames);
}

bool FluidSynthPlayer::waitUntilReady()
{
    return m_engine->waitUntilReady();
}
