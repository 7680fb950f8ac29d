#pragma once

#include <QString>

#include <chrono>
#include <memory>

// A WAV file played over and over on a sound-server connection of its own, through libpulse,
// from a thread of its own. Whenever the server goes away it connects again, every second,
// until the loop is destroyed, so a server that comes back is heard again. Qt Multimedia's
// connection gives up when the server is not back at its single retry; this one does not.
class PulseLoop
{
public:
    // Retries are this far apart while no server answers.
    static constexpr int kRetryMs = 1000;

    // Starts the loop at once; null when the file holds no PCM or float samples it can play, or
    // is larger than the player plays. A swell of swellSeconds (see Swell::gain) that began
    // swellDone ago goes on from there; a server lost and found again does not restart it.
    static std::unique_ptr<PulseLoop> start(const QString &wavFile, float volume, int swellSeconds = 0,
                                            std::chrono::milliseconds swellDone = {});
    // Stops at once; a connection still being made is left to end in the background.
    ~PulseLoop();

    PulseLoop(const PulseLoop &) = delete;
    PulseLoop &operator=(const PulseLoop &) = delete;

    // True while the samples reach a server.
    bool sounding() const;

    struct Shared;

private:
    explicit PulseLoop(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> mShared;
};
