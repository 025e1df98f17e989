#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// What LatestRequestWorker drives: a synthesiser and its audio output, used from the worker's
// thread only. FluidSynthSession is the real one; tests use a stand-in that records its calls.
class PlayerSession
{
public:
    enum class Output
    {
        SoundServer, // PulseAudio (or PipeWire through it), else ALSA
        Memory, // no audio driver; the caller pulls samples
    };

    // The song the player was last asked for.
    struct Request
    {
        QString path; // empty: nothing open
        std::uint64_t openings = 0; // tells a reopened file from the one read before
        bool playing = false;
    };

    // True when a newer request has come, or the worker is to end: the request at hand need
    // not be finished.
    using Overtaken = std::function<bool()>;

    virtual ~PlayerSession() = default;

    // Before the first request (Output::Memory) or as it comes (Output::SoundServer); true when
    // songs can be played.
    virtual bool setUp() = 0;
    virtual void carryOut(const Request &request, const Overtaken &overtaken) = 0;
    virtual bool songPlays() const = 0;
    virtual bool audioOutputIsOpen() const = 0;
    virtual void closeAudioOutput() = 0;
    // Opens an output where there is none, and a new one where the last has stopped.
    virtual void keepAudioOutputAlive() = 0;
    virtual void tearDown() = 0;
};
