#include "FluidSynthSession.h"

#include "FluidSynthLibrary.h"
#include "FluidSynthLog.h"
#include "FluidSynthPlayer.h"
#include "LoudnessLeveller.h"
#include "MidiChannelScan.h"
#include "SongFile.h"
#include "SongPasses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include <unistd.h>

namespace {

// Tried in this order. JACK is left out on purpose: its first try can start a jackd server and
// take seconds.
constexpr std::array AudioDrivers { "pulseaudio", "alsa" };
// ALSA's buffer: two periods, one rendered while the other plays.
constexpr int AlsaPeriods = 2;
// An output whose thread has not asked for music this long after it opened never started.
// Longer than any wait between periods: a sound server may take seconds' worth of music at a
// time from a stream (a null sink, a sink that is busy), and the driver's thread then waits
// between its asks for as long.
constexpr std::chrono::seconds OutputNeverStarted { 5 };
const QString ThreadsOfThisProcess = QStringLiteral("/proc/self/task/%1");
// What the sound server may still hold of a stream: the driver's periods. Once the output has
// rendered this much silence after a fade, closing it drops nothing that sounds.
constexpr long long QuietFramesBeforeClose = (AlsaPeriods + 1) * FluidSynthPlayer::PeriodFrames;
// An output that renders nothing (a sound server that no longer asks) is closed all the same.
constexpr std::chrono::seconds QuietWaitLimit { 2 };
// FluidSynth renders in blocks of this many frames: voices change only between them.
constexpr int SynthBlockFrames = 64;
// What a reset leaves rings on in the reverb for about a second, and may come back after a
// moment of silence: it has died away once this many blocks in a row, longer than the
// reverb's delays, stay below the floor. FluidSynth renders such silence in a few
// milliseconds; the bound is six seconds of it.
constexpr int QuietBlocksInARow = 64;
constexpr int MostBlocksDyingAway = 4096;
constexpr float SilentPeak = 1e-6F; // -120 dBFS, far above FluidSynth's floor

float peakOf(const std::array<float, SynthBlockFrames> &samples)
{
    float peak = 0.0F;
    for (const float sample : samples) {
        peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

// Preferred sound fonts; any other *.sf2 of the folder is the last resort.
constexpr std::array PreferredSoundFonts { "default-GM.sf2", "FluidR3_GM.sf2" };
const QString SoundFontPattern = QStringLiteral("*.sf2");

constexpr int AllChannels = -1;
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

} // namespace

FluidSynthSession::FluidSynthSession(Output output, const QString &soundFontFolder)
    : m_output(output)
    , m_soundFontFolder(soundFontFolder)
    , m_leveller(FluidSynthPlayer::SampleRate)
    , m_fade(FluidSynthPlayer::SampleRate)
{
    if (output == Output::SoundServer) {
        nameTheStreamInTheEnvironment();
    }
}

bool FluidSynthSession::setUp()
{
    m_fluid = FluidSynthLibrary::instance();
    if (!m_fluid) {
        return false;
    }
    routeLibraryMessages(*m_fluid);
    m_settings = m_fluid->new_fluid_settings();
    m_fluid->fluid_settings_setnum(m_settings, "synth.sample-rate", FluidSynthPlayer::SampleRate);
    // Only the instruments a song uses take memory; locking them would hit an ordinary user's
    // small memory-lock limit.
    m_fluid->fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
    m_fluid->fluid_settings_setint(m_settings, "synth.lock-memory", 0);
    m_fluid->fluid_settings_setint(m_settings, "synth.polyphony", FluidSynthPlayer::Polyphony);
    // The loop point keeps ringing notes (SongPasses puts back what the song changed); a new
    // song gets its reset from startSong().
    m_fluid->fluid_settings_setint(m_settings, "player.reset-synth", 0);
    m_fluid->fluid_settings_setint(m_settings, "audio.period-size", FluidSynthPlayer::PeriodFrames);
    m_fluid->fluid_settings_setint(m_settings, "audio.periods", AlsaPeriods);
    // The driver puts it into the environment as PULSE_PROP_media.role.
    m_fluid->fluid_settings_setstr(
        m_settings, "audio.pulseaudio.media-role", FluidSynthPlayer::StreamRole);
    m_synth = m_fluid->new_fluid_synth(m_settings);
    return m_synth && loadSoundFont();
}

bool FluidSynthSession::loadSoundFont()
{
    for (const QString &candidate : soundFontCandidates(m_soundFontFolder)) {
        if (!QFile::exists(candidate)) {
            continue;
        }
        // No instruments yet: startSong() chooses them once it knows which the song plays.
        m_soundFontId = m_fluid->fluid_synth_sfload(
            m_synth, QFile::encodeName(candidate).constData(), KeepPresets);
        if (m_soundFontId != FLUID_FAILED) {
            m_soundFontIdentity = KnownLoudness::identity(candidate, m_fluid->fluid_version_str());
            m_knownLoudness = KnownLoudness::shipped(m_soundFontIdentity);
            return true;
        }
    }
    return false;
}

// A request that a newer one overtakes while the song is measured is left unfinished: the
// newer one comes next.
void FluidSynthSession::carryOut(const Request &request, const Overtaken &overtaken)
{
    if (!m_synth) {
        return;
    }
    const QByteArray *playing = request.playing ? song(request) : nullptr;
    if (!playing) {
        silence();
        return;
    }
    if (startSong(*playing, overtaken)) {
        keepAudioOutputAlive();
    }
}

// The song of the request, read and scanned when it was opened anew; null when it cannot be
// played.
const QByteArray *FluidSynthSession::song(const Request &request)
{
    if (m_songOpening != request.openings) {
        readSong(request.path);
        m_songOpening = request.openings;
    }
    return m_song ? &*m_song : nullptr;
}

void FluidSynthSession::readSong(const QString &path)
{
    m_song = SongFile::read(path);
    if (m_song) {
        m_songFacts = MidiChannelScan::scan(*m_song);
    }
    if (m_song && !m_songFacts.advancesTime) {
        m_song.reset();
    }
}

std::optional<float> FluidSynthSession::measureLoudness(const QString &path)
{
    readSong(path);
    m_songOpening = 0; // read for no request
    if (!m_synth || !m_song) {
        return std::nullopt;
    }
    return measureLoudness(*m_song, [] { return false; });
}

// A song the build measured (KnownLoudness), or one measured earlier in the run, sounds at
// once; any other is measured first. False when a newer request came while the song was
// measured.
bool FluidSynthSession::startSong(const QByteArray &song, const Overtaken &overtaken)
{
    std::optional<float> loudness = m_knownLoudness.of(song);
    if (!loudness) {
        loudness = measureLoudness(song, overtaken);
        if (loudness) {
            m_knownLoudness.remember(song, *loudness);
        }
    }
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
// sounding: the song before it fades out first. The reset would give every channel the piano
// and the drum channel its kit, loading their samples; with the banks out of its reach it
// gives none, and only the channels that play before choosing an instrument get theirs. Under
// m_renderMutex.
void FluidSynthSession::resetSynthForSong()
{
    fadeOutSong();
    deletePlayer();
    endEveryVoice();
    for (int channel = 0; channel < MidiChannelScan::ChannelCount; ++channel) {
        if (m_songFacts.playingDefaultPreset[channel]) {
            m_fluid->fluid_synth_program_change(m_synth, channel, DefaultProgram);
        }
    }
}

// Gives no channel an instrument, so that no samples are loaded. Under m_renderMutex.
void FluidSynthSession::resetWithoutInstruments()
{
    m_fluid->fluid_synth_set_bank_offset(m_synth, m_soundFontId, BankOffsetPastEveryBank);
    m_fluid->fluid_synth_system_reset(m_synth);
    m_fluid->fluid_synth_set_bank_offset(m_synth, m_soundFontId, NoBankOffset);
}

// How loud the song is, measured on this thread; nothing when a newer request came meanwhile.
// The output takes its turns between the blocks of the measure, and hears silence.
std::optional<float> FluidSynthSession::measureLoudness(
    const QByteArray &song, const Overtaken &overtaken)
{
    startAnalysis(song);
    bool finished = renderAnalysisBlock();
    while (!finished && !overtaken()) {
        finished = renderAnalysisBlock();
    }
    const float loudness = endAnalysis();
    if (!finished) {
        return std::nullopt;
    }
    return loudness;
}

void FluidSynthSession::startAnalysis(const QByteArray &song)
{
    std::lock_guard lock(m_renderMutex);
    resetSynthForSong();
    m_analysis.emplace(*m_fluid, m_synth, song);
}

// True once the measure is finished.
bool FluidSynthSession::renderAnalysisBlock()
{
    std::lock_guard lock(m_renderMutex);
    m_analysis->renderNextBlock();
    return m_analysis->finished();
}

float FluidSynthSession::endAnalysis()
{
    std::lock_guard lock(m_renderMutex);
    const float loudness = m_analysis->loudness();
    m_analysis.reset();
    // The output never heard the measure's voices, so they end without a fade.
    endEveryVoice();
    return loudness;
}

void FluidSynthSession::silence()
{
    std::lock_guard lock(m_renderMutex);
    if (m_player) {
        m_stopped = std::chrono::steady_clock::now();
    }
    fadeOutSong();
    deletePlayer();
    endEveryVoice();
}

// Renders the fade of the song the output plays, for the output to play before anything
// else. Nothing when no song sounds, or when the output has not yet played the last fade: it
// has then heard nothing of the song since. Under m_renderMutex.
void FluidSynthSession::fadeOutSong()
{
    if (!m_player || m_fade.pending()) {
        return;
    }
    m_fluid->fluid_synth_write_float(
        m_synth, m_fade.frames(), m_fade.left(), 0, 1, m_fade.right(), 0, 1);
    m_leveller.process(m_fade.left(), m_fade.right(), m_fade.frames());
    m_fade.start();
}

// Leaves the synthesiser silent, with no channel given an instrument. A reset alone leaves
// voices sounding (FluidSynth 2.3): ended, they go at the next block the synthesiser renders.
// Nor does it clear the reverb and chorus, which are rendered on here until they have died
// away, unheard. Under m_renderMutex.
void FluidSynthSession::endEveryVoice()
{
    std::array<float, SynthBlockFrames> left {};
    std::array<float, SynthBlockFrames> right {};
    const auto renderBlock = [&] {
        m_fluid->fluid_synth_write_float(
            m_synth, SynthBlockFrames, left.data(), 0, 1, right.data(), 0, 1);
        return std::max(peakOf(left), peakOf(right));
    };
    m_fluid->fluid_synth_all_sounds_off(m_synth, AllChannels);
    renderBlock();
    resetWithoutInstruments();
    int quiet = 0;
    for (int block = 0; block < MostBlocksDyingAway && quiet < QuietBlocksInARow; ++block) {
        quiet = renderBlock() > SilentPeak ? 0 : quiet + 1;
    }
}

void FluidSynthSession::deletePlayer()
{
    if (m_player) {
        m_fluid->fluid_player_stop(m_player);
        m_fluid->delete_fluid_player(m_player);
        m_player = nullptr;
    }
}

// Opens an output where there is none, and a new one where the last has stopped. When the sound
// server is away both fail at once, and the next look tries again.
void FluidSynthSession::keepAudioOutputAlive()
{
    if (audioOutputHasStopped()) {
        closeDriver();
    }
    openAudioOutput();
}

bool FluidSynthSession::audioOutputHasStopped() const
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
void FluidSynthSession::openAudioOutput()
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

void FluidSynthSession::closeAudioOutput()
{
    if (audioOutputHasGoneQuiet()) {
        closeDriver();
    }
}

bool FluidSynthSession::audioOutputHasGoneQuiet()
{
    std::lock_guard lock(m_renderMutex);
    return m_quietFrames >= QuietFramesBeforeClose
        || std::chrono::steady_clock::now() - m_stopped > QuietWaitLimit;
}

void FluidSynthSession::closeDriver()
{
    if (m_driver) {
        m_fluid->delete_fluid_audio_driver(m_driver);
        m_driver = nullptr;
    }
}

void FluidSynthSession::tearDown()
{
    if (!m_fluid) {
        return;
    }
    closeDriver();
    deletePlayer();
    if (m_synth) {
        m_fluid->delete_fluid_synth(m_synth);
    }
    m_fluid->delete_fluid_settings(m_settings);
}

int FluidSynthSession::renderForDriver(
    void *session, int frames, int, float **, int outputs, float **out)
{
    if (outputs < 2) {
        return FLUID_FAILED;
    }
    auto *self = static_cast<FluidSynthSession *>(session);
    self->m_outputThread.store(gettid(), std::memory_order_relaxed);
    self->render(out[0], out[1], frames);
    return FLUID_OK;
}

void FluidSynthSession::render(float *left, float *right, int frames)
{
    std::lock_guard lock(m_renderMutex);
    const int faded = m_fade.play(left, right, frames);
    left += faded;
    right += faded;
    frames -= faded;
    if (m_analysis || !m_player) {
        std::fill_n(left, frames, 0.0F);
        std::fill_n(right, frames, 0.0F);
        m_quietFrames = m_fade.pending() ? 0 : m_quietFrames + frames;
        return;
    }
    m_quietFrames = 0;
    m_fluid->fluid_synth_write_float(m_synth, frames, left, 0, 1, right, 0, 1);
    m_leveller.process(left, right, frames);
}

void FluidSynthSession::renderFrames(float *left, float *right, int frames)
{
    std::fill_n(left, frames, 0.0F);
    std::fill_n(right, frames, 0.0F);
    if (m_output == Output::Memory && m_synth) {
        render(left, right, frames);
    }
}
