/*
 * Plays a WAV file in a loop on a libpulse simple stream from a detached thread. start decodes the
 * whole file into float samples scaled by the volume, then hands one shared state to the thread;
 * the PulseLoop object and the thread each hold it, so it outlives whichever ends first. The
 * thread opens a stream and writes the samples piece by piece, wrapping round; a failed connect or
 * write frees the stream and tries again after a pause. The destructor sets stop under the mutex
 * and wakes that pause.
 */
#include "platform/sound/pulseloop.h"

#include "platform/sound/qtmediaplayer.h"
#include "platform/sound/swell.h"

#include <QFile>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// spec, samples and the swell settings are filled before the thread starts; afterwards the owner
// reads only sounding, which is atomic, and writes only stop, which is guarded by the mutex.
struct PulseLoop::Shared
{
    pa_sample_spec spec{};
    std::vector<float> samples;
    int swellSeconds = 0;
    // How far the swell had come before this loop, and when it began, once the first stream is up.
    std::chrono::milliseconds swellDone{};
    // Written only by the play thread, at its first successful connection.
    std::optional<std::chrono::steady_clock::time_point> swellStart;
    std::atomic<bool> sounding{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;

    bool stopped()
    {
        std::lock_guard lock(mutex);
        return stop;
    }
    // False when stopped meanwhile.
    bool pause(std::chrono::milliseconds time)
    {
        std::unique_lock lock(mutex);
        // wait_for with a predicate returns true when stop was seen, so pause returns false then
        // and true after a full timeout.
        return !wake.wait_for(lock, time, [this] { return stop; });
    }
};

namespace {

// Little-endian: the bytes 0x10 0x00 read as 16.
quint32 le(const char *p, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(p[i]);
    return value;
}

// The samples of a RIFF WAVE file as floats scaled by the volume, or false.
bool readWave(const QString &path, float volume, pa_sample_spec &spec, std::vector<float> &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > QtMediaPlayer::kMaxFileBytes)
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    int format = 0, channels = 0, bits = 0;
    quint32 rate = 0;
    const char *data = nullptr;
    qsizetype dataSize = 0;
    // Each chunk is an 8-byte header (id, size) and a body padded to an even length.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const char *chunk = bytes.constData() + at;
        // A size claiming more than the file holds is cut to what is left, so no read passes the
        // end of the bytes.
        const qsizetype size = std::min<qsizetype>(le(chunk + 4, 4), bytes.size() - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = int(le(chunk + 8, 2));
            channels = int(le(chunk + 10, 2));
            rate = le(chunk + 12, 4);
            bits = int(le(chunk + 22, 2));
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format.
            if (format == 0xFFFE && size >= 26)
                format = int(le(chunk + 32, 2));
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A later data chunk replaces an earlier one.
            data = chunk + 8;
            dataSize = size;
        }
        at += 8 + size + (size & 1);
    }
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool real = format == 3 && bits == 32;
    if (!data || (!pcm && !real) || channels < 1 || channels > int(PA_CHANNELS_MAX) || rate == 0 || rate > PA_RATE_MAX)
        return false;
    const int width = bits / 8;
    // Counts samples rounded down to whole frames: 1003 bytes of 16-bit stereo give 1003/2/2*2 =
    // 500 samples, and the trailing partial frame is dropped.
    const qsizetype count = dataSize / width / channels * channels;
    if (count == 0)
        return false;
    out.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const char *p = data + i * width;
        float value = 0;
        if (real) {
            const quint32 raw = le(p, 4);
            std::memcpy(&value, &raw, sizeof value);
        } else if (bits == 8) {
            // 8-bit samples are unsigned around 128: 0 becomes -1 and 255 becomes about 0.992.
            value = (float(quint8(*p)) - 128.0f) / 128.0f;
        } else {
            // Sign-extend from the top byte.
            const qint32 raw = qint32(le(p, width) << (32 - bits));
            value = float(raw) / 2147483648.0f;
        }
        out[size_t(i)] = value * volume;
    }
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = rate;
    spec.channels = quint8(channels);
    return true;
}

void play(const std::shared_ptr<PulseLoop::Shared> &shared)
{
    const pa_sample_spec spec = shared->spec;
    const size_t frame = pa_frame_size(&spec);
    // A short server-side buffer, so a stopped loop goes quiet at once.
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    // 200 ms of audio: at 48 kHz stereo float (8 bytes a frame) this is 76800 bytes.
    attr.tlength = uint32_t(pa_usec_to_bytes(200 * 1000, &spec));
    attr.prebuf = uint32_t(-1);
    // uint32_t(-1) leaves these to the server.
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    const auto *bytes = reinterpret_cast<const char *>(shared->samples.data());
    const size_t total = shared->samples.size() * sizeof(float);
    // About 50 ms in whole frames, but never less than one frame: 19200 bytes at 48 kHz stereo
    // float.
    const size_t piece = std::max(frame, pa_usec_to_bytes(50 * 1000, &spec) / frame * frame);
    // A swelling piece is scaled on its way out; the samples themselves stay at full volume.
    std::vector<float> scaled;

    // One stream per connection; leaving the inner loop means the connection is gone or the loop
    // was stopped.
    while (!shared->stopped()) {
        int error = 0;
        pa_simple *stream =
            pa_simple_new(nullptr, "Vantrel", PA_STREAM_PLAYBACK, nullptr, "Alarm", &spec, nullptr, &attr, &error);
        if (!stream) {
            // pause returns false when stopped meanwhile, which ends the thread.
            if (!shared->pause(std::chrono::milliseconds(PulseLoop::kRetryMs)))
                break;
            continue;
        }
        shared->sounding = true;
        // The swell begins with the first sound that reaches a server, not with the waiting.
        if (!shared->swellStart)
            shared->swellStart = std::chrono::steady_clock::now() - shared->swellDone;
        size_t at = 0;
        while (!shared->stopped()) {
            // The last piece before the end is shorter; total is never zero because readWave
            // rejects an empty file.
            const size_t length = std::min(piece, total - at);
            const char *out = bytes + at;
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                                       - *shared->swellStart);
            if (const float gain = Swell::gain(elapsed, shared->swellSeconds); gain < 1.0f) {
                // at is a whole number of frames, and every frame is whole floats, so this index
                // is exact.
                const float *from = shared->samples.data() + at / sizeof(float);
                scaled.assign(from, from + length / sizeof(float));
                for (float &sample : scaled)
                    sample *= gain;
                out = reinterpret_cast<const char *>(scaled.data());
            }
            // A failed write is taken as the connection lost: the stream is freed and a new one is
            // tried.
            if (pa_simple_write(stream, out, length, &error) < 0)
                break;
            // Wraps back to the start once the last piece is written.
            at = (at + length) % total;
        }
        shared->sounding = false;
        pa_simple_free(stream);
    }
}

} // namespace

std::unique_ptr<PulseLoop> PulseLoop::start(const QString &wavFile, float volume, int swellSeconds,
                                            std::chrono::milliseconds swellDone)
{
    auto shared = std::make_shared<Shared>();
    // An unplayable file starts no thread.
    if (!readWave(wavFile, volume, shared->spec, shared->samples))
        return nullptr;
    shared->swellSeconds = swellSeconds;
    shared->swellDone = swellDone;
    // Detached: a connection attempt to a server that hangs must not hold up the caller.
    std::thread([shared] { play(shared); }).detach();
    return std::unique_ptr<PulseLoop>(new PulseLoop(std::move(shared)));
}

PulseLoop::PulseLoop(std::shared_ptr<Shared> shared) : mShared(std::move(shared)) {}

PulseLoop::~PulseLoop()
{
    {
        std::lock_guard lock(mShared->mutex);
        // Set under the mutex so pause's predicate sees it; the inner loop notices it at its next
        // check, after the current write returns.
        mShared->stop = true;
    }
    mShared->wake.notify_all();
}

bool PulseLoop::sounding() const
{
    // Set by the play thread while a stream is open.
    return mShared->sounding;
}
