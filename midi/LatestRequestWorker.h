#pragma once

#include "PlayerSession.h"

#include <chrono>
#include <memory>
#include <thread>

// A thread that drives a PlayerSession and always carries out the latest request: requests
// that come while it is busy replace each other, so the caller never waits and a burst of
// switches costs one switch. The session is set up when the first request comes (at once for
// Output::Memory), and torn down when the worker ends.
//
// The audio output is open only while a song plays, and for a moment after it stops so that a
// switch of songs keeps it. While a song plays on Output::SoundServer the worker looks after the
// output, so that the music comes back with a sound server that went away.
class LatestRequestWorker
{
public:
    // How long the audio output stays open after the music stops. The stop and the start of a
    // switch of songs come within microseconds and keep it; after a real stop, closing it soon
    // drops the music the sound server still holds, up to a period.
    static constexpr std::chrono::milliseconds OutputLingers { 50 };
    // While a song plays the worker looks this often whether the audio output still runs.
    // A sound server that ends (a crash, an update) takes the output with it: the driver's
    // thread stops without a word, and only a new output reaches the server that comes back.
    static constexpr std::chrono::milliseconds OutputWatch { 1000 };
    // How long the destructor gives the worker to let go of the session.
    static constexpr std::chrono::milliseconds ExitWait { 400 };

    LatestRequestWorker(std::shared_ptr<PlayerSession> session, PlayerSession::Output output);
    // Waits at most ExitWait for the worker. One stuck in the session (a sound server that no
    // longer answers) is left behind: it owns everything it still uses, and the process ends
    // without it.
    ~LatestRequestWorker();

    LatestRequestWorker(const LatestRequestWorker &) = delete;
    LatestRequestWorker &operator=(const LatestRequestWorker &) = delete;

    // Any thread.
    void open(const QString &path);
    void setPlaying(bool playing);
    void close();

    // Waits until the session is set up; true when it can play songs.
    bool waitUntilReady();
    // Waits until the session is set up and every request so far has been carried out.
    void waitUntilCarriedOut();

private:
    class Mailbox;

    std::shared_ptr<Mailbox> m_mailbox;
    std::thread m_thread;
};
