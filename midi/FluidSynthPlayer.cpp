/*
 * Forwards each request to the worker, which shares the session with the player; only
 * renderFrames() calls the session directly.
 */
#include "FluidSynthPlayer.h"

#include "FluidSynthSession.h"
#include "SongFile.h"

FluidSynthPlayer::FluidSynthPlayer(Output output, const QString &soundFontFolder)
    : m_session(std::make_shared<FluidSynthSession>(output, soundFontFolder))
    , m_worker(m_session, output)
{ }

FluidSynthPlayer::~FluidSynthPlayer() = default;

SongFile::Check FluidSynthPlayer::open(const QString &path)
{
    const SongFile::Check check = SongFile::check(path);
    // A refused file never reaches the worker, so whatever it was playing goes on.
    if (check) {
        m_worker.open(path);
    }
    return check;
}

void FluidSynthPlayer::playLooped()
{
    m_worker.setPlaying(true);
}

void FluidSynthPlayer::stop()
{
    m_worker.setPlaying(false);
}

void FluidSynthPlayer::close()
{
    m_worker.close();
}

void FluidSynthPlayer::renderFrames(float *left, float *right, int frames)
{
    // Without this wait, the samples could still belong to the state before the latest request.
    m_worker.waitUntilCarriedOut();
    m_session->renderFrames(left, right, frames);
}

bool FluidSynthPlayer::waitUntilReady()
{
    return m_worker.waitUntilReady();
}
