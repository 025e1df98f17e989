#include "FluidSynthPlayer.h"

#include "FluidSynthLibrary.h"
#include "MidiChannelScan.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcFluidSynth, "brivando.fluidsynth", QtWarningMsg)

namespace {

// Tried in this order. JACK is left out on purpose: its first try can start a jackd server and
// take seconds.
constexpr std::array AudioDrivers { "pulseaudio", "alsa" };

// Preferred sound fonts; any other *.sf2 of the folder is the last resort.
constexpr std::array PreferredSoundFonts { "default-GM.sf2", "FluidR3_GM.sf2" };
const QString SoundFontPattern = QStringLiteral("*.sf2");

constexpr QByteArrayView MidiFileSignature = "MThd";
constexpr int LoopForever = -1;
constexpr int AllChannels = -1;
constexpr int AllEffectGroups = -1;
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

// Looped, a song that fails to load (a truncated file) or lasts no time at all restarts again
// and again inside one pass of FluidSynth's player, locking up the audio thread and everyone
// waiting for the synthesiser. So a song starts out played once and is switched to looping as
// soon as the player has loaded it and found that it lasts.
int loopOnceLoaded(void *player, int)
{
    // Only ever called once the library is loaded.
    const FluidSynthLibrary &fluid = *FluidSynthLibrary::instance();
    auto *fluidPlayer = static_cast<fluid_player_t *>(player);
    if (fluid.fluid_player_get_total_ticks(fluidPlayer) > 0) {
        fluid.fluid_player_set_loop(fluidPlayer, LoopForever);
    }
    return FLUID_OK;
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

FluidSynthPlayer::FluidSynthPlayer(Output output, const QString &soundFontFolder)
    : m_output(output)
    , m_soundFontFolder(soundFontFolder)
    , m_worker([this] { run(); })
{ }

FluidSynthPlayer::~FluidSynthPlayer()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

bool FluidSynthPlayer::open(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray song = file.readAll();
    if (!song.startsWith(MidiFileSignature)) {
        return false;
    }
    changeRequest([&song](Request &request) {
        request.song = song;
        request.playing = false;
    });
    return true;
}

void FluidSynthPlayer::playLooped()
{
    changeRequest([](Request &request) { request.playing = true; });
}

void FluidSynthPlayer::stop()
{
    changeRequest([](Request &request) { request.playing = false; });
}

void FluidSynthPlayer::close()
{
    changeRequest([](Request &request) { request = Request {}; });
}

void FluidSynthPlayer::renderFrames(float *left, float *right, int frames)
{
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready && m_carriedOut == m_requested; });
    }
    if (m_output != Output::Memory || !m_synth) {
        std::fill_n(left, frames, 0.0F);
        std::fill_n(right, frames, 0.0F);
        return;
    }
    m_fluid->fluid_synth_write_float(m_synth, frames, left, 0, 1, right, 0, 1);
}

bool FluidSynthPlayer::waitUntilReady()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_ready; });
    return m_hasSoundFont;
}

void FluidSynthPlayer::changeRequest(const std::function<void(Request &)> &change)
{
    {
        std::lock_guard lock(m_mutex);
        change(m_request);
        ++m_requested;
    }
    m_changed.notify_all();
}

void FluidSynthPlayer::run()
{
    std::unique_lock lock(m_mutex);
    // The synthesiser and its sound font cost tens of megabytes, so a run that never plays a
    // song never pays for them.
    if (m_output == Output::SoundServer) {
        m_changed.wait(lock, [this] { return m_quit || m_requested > 0; });
        if (m_quit) {
            return;
        }
    }
    lock.unlock();
    setUp();
    lock.lock();
    m_ready = true;
    m_changed.notify_all();
    while (true) {
        m_changed.wait(lock, [this] { return m_quit || m_carriedOut != m_requested; });
        if (m_quit) {
            break;
        }
        const Request request = m_request;
        const std::uint64_t requested = m_requested;
        lock.unlock();
        carryOut(request);
        lock.lock();
        m_carriedOut = requested;
        m_changed.notify_all();
    }
    lock.unlock();
    tearDown();
}

void FluidSynthPlayer::setUp()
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
    // The loop point keeps ringing notes; a new song gets its reset from startSong().
    m_fluid->fluid_settings_setint(m_settings, "player.reset-synth", 0);
    m_synth = m_fluid->new_fluid_synth(m_settings);
    if (m_synth) {
        m_fluid->fluid_synth_get_reverb_group_level(m_synth, FirstEffectGroup, &m_reverbLevel);
        m_fluid->fluid_synth_get_chorus_group_level(m_synth, FirstEffectGroup, &m_chorusLevel);
    }
    const bool hasSoundFont = m_synth && loadSoundFont();
    if (m_synth && m_output == Output::SoundServer) {
        startAudioDriver();
    }
    std::lock_guard lock(m_mutex);
    m_hasSoundFont = hasSoundFont;
}

bool FluidSynthPlayer::loadSoundFont()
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

void FluidSynthPlayer::startAudioDriver()
{
    for (const char *driver : AudioDrivers) {
        m_fluid->fluid_settings_setstr(m_settings, "audio.driver", driver);
        m_driver = m_fluid->new_fluid_audio_driver(m_settings, m_synth);
        if (m_driver) {
            return;
        }
    }
}

void FluidSynthPlayer::carryOut(const Request &request)
{
    if (!m_synth) {
        return;
    }
    if (request.playing) {
        startSong(request.song);
    } else {
        silence();
    }
}

void FluidSynthPlayer::startSong(const QByteArray &song)
{
    silence();
    // Each song starts from the instruments and controllers of a fresh synthesiser. The reset
    // would give every channel the piano and the drum channel its kit, loading their samples;
    // with the banks out of its reach it gives none, and only the channels that play before
    // choosing an instrument get theirs.
    m_fluid->fluid_synth_set_bank_offset(m_synth, m_soundFontId, BankOffsetPastEveryBank);
    m_fluid->fluid_synth_system_reset(m_synth);
    m_fluid->fluid_synth_set_bank_offset(m_synth, m_soundFontId, NoBankOffset);
    const MidiChannelScan::Channels playingDefault
        = MidiChannelScan::channelsPlayingDefaultPreset(song);
    for (int channel = 0; channel < MidiChannelScan::ChannelCount; ++channel) {
        if (playingDefault[channel]) {
            m_fluid->fluid_synth_program_change(m_synth, channel, DefaultProgram);
        }
    }
    setEffectLevels(m_reverbLevel, m_chorusLevel);
    m_player = m_fluid->new_fluid_player(m_synth);
    if (!m_player) {
        return;
    }
    m_fluid->fluid_player_set_tick_callback(m_player, loopOnceLoaded, m_player);
    m_fluid->fluid_player_add_mem(m_player, song.constData(), static_cast<size_t>(song.size()));
    m_fluid->fluid_player_play(m_player);
}

void FluidSynthPlayer::silence()
{
    if (m_player) {
        m_fluid->fluid_player_stop(m_player);
        m_fluid->delete_fluid_player(m_player);
        m_player = nullptr;
    }
    m_fluid->fluid_synth_all_sounds_off(m_synth, AllChannels);
    // The reverb and chorus would ring on for a second; nothing clears them, so they are
    // muted until the next song.
    setEffectLevels(0.0, 0.0);
}

void FluidSynthPlayer::setEffectLevels(double reverb, double chorus)
{
    m_fluid->fluid_synth_set_reverb_group_level(m_synth, AllEffectGroups, reverb);
    m_fluid->fluid_synth_set_chorus_group_level(m_synth, AllEffectGroups, chorus);
}

void FluidSynthPlayer::tearDown()
{
    if (!m_fluid) {
        return;
    }
    if (m_driver) {
        m_fluid->delete_fluid_audio_driver(m_driver);
    }
    if (m_player) {
        m_fluid->delete_fluid_player(m_player);
    }
    if (m_synth) {
        m_fluid->delete_fluid_synth(m_synth);
    }
    m_fluid->delete_fluid_settings(m_settings);
}
