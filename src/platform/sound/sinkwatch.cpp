/*
 * Keeps a libpulse connection open on its own thread and turns the default sink's state into one
 * of four problem lines, or an empty line when the sound can be heard. start() connects a context
 * and starts the thread. Once the context is ready it subscribes to sink and server changes, and
 * each change re-runs a server-info query that leads on to a sink lookup. Every outcome passes
 * through report(), which drops repeats and hands each new line to the receiver's thread. A failed
 * or silent server yields NoServer, and after a failure a new context is made a second later.
 */
#include "platform/sound/sinkwatch.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <pulse/volume.h>

// These are the lines handed to the handler; an empty string means the sound can be heard.
const QString SinkWatch::NoServer = QStringLiteral("The alarm sound cannot be heard: no sound server is running.");
const QString SinkWatch::NoDevice = QStringLiteral("The alarm sound cannot be heard: there is no output device.");
const QString SinkWatch::Muted = QStringLiteral("The alarm sound cannot be heard: the output is muted.");
const QString SinkWatch::ZeroVolume = QStringLiteral("The alarm sound cannot be heard: the output volume is zero.");

namespace {
// How long a lost server is given before the watch connects again.
constexpr pa_usec_t kReconnectUsec = 1000 * 1000;
// How long a connection may wait for a server before the sound counts as unheard. Without any
// server libpulse waits for one to appear (PA_CONTEXT_NOFAIL) and says nothing.
constexpr pa_usec_t kSilentUsec = 2000 * 1000;
} // namespace

// Everything below runs on the libpulse thread, except start() and the destructor.
struct SinkWatch::State
{
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    // Turns null once the receiver is destroyed; later reports are still recorded but reach no
    // one.
    QPointer<QObject> receiver;
    Handler handler;
    // The last line reported; a change only is passed on.
    QString reported;
    bool reportedOnce = false;
    // Whether the current sink lookup has returned a sink; cleared before each lookup.
    bool sinkSeen = false;

    void report(const QString &problem)
    {
        // The first report passes even when empty, so the receiver learns the starting state once.
        if (reportedOnce && problem == reported)
            return;
        reportedOnce = true;
        reported = problem;
        if (receiver)
            QMetaObject::invokeMethod(
                receiver, [handler = handler, problem] { handler(problem); }, Qt::QueuedConnection);
    }

    void connectContext()
    {
        // Each call makes a fresh context, so the previous one must already be released, as
        // onRetry does; a connect that fails at once goes straight to onState.
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Vantrel");
        pa_context_set_state_callback(context, &State::onState, this);
        pa_context_set_subscribe_callback(context, &State::onEvent, this);
        // Waits for a server that is not there yet instead of failing at once.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFAIL, nullptr) < 0)
            onState(context, this);
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
        timeval at{};
        // Armed on every connect: if the context is not ready two seconds later, NoServer is
        // reported, though libpulse itself keeps waiting.
        api->time_new(api, pa_timeval_add(pa_gettimeofday(&at), kSilentUsec), &State::onSilent, this);
    }

    static void onSilent(pa_mainloop_api *api, pa_time_event *event, const timeval *, void *data)
    {
        api->time_free(event);
        auto *self = static_cast<State *>(data);
        // Reads the State's current context, which after a retry may be newer than the one this
        // timer was armed for.
        if (pa_context_get_state(self->context) != PA_CONTEXT_READY)
            self->report(NoServer);
    }

    void query()
    {
        if (pa_operation *op = pa_context_get_server_info(context, &State::onServer, this))
            pa_operation_unref(op);
    }

    static void onState(pa_context *c, void *data)
    {
        auto *self = static_cast<State *>(data);
        // Callbacks from a context already replaced by a retry are ignored.
        if (c != self->context)
            return;
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            // Later mutes, volume changes or a new default sink then reach onEvent; the query
            // below reads the present state once.
            if (pa_operation *op = pa_context_subscribe(
                    c, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
                    nullptr))
                pa_operation_unref(op);
            self->query();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            self->report(NoServer);
            pa_mainloop_api *api = pa_threaded_mainloop_get_api(self->loop);
            timeval at{};
            // One second later onRetry drops this context and connects anew, which also arms a
            // fresh silence timer.
            api->time_new(api, pa_timeval_add(pa_gettimeofday(&at), kReconnectUsec), &State::onRetry, self);
            break;
        }
        default: break;
        }
    }

    static void onRetry(pa_mainloop_api *api, pa_time_event *event, const timeval *, void *data)
    {
        auto *self = static_cast<State *>(data);
        api->time_free(event);
        pa_context_unref(self->context);
        self->connectContext();
    }

    static void onEvent(pa_context *, pa_subscription_event_type_t, uint32_t, void *data)
    {
        // Any subscribed event, whatever its kind, re-runs the whole server-then-sink query.
        static_cast<State *>(data)->query();
    }

    static void onServer(pa_context *c, const pa_server_info *info, void *data)
    {
        auto *self = static_cast<State *>(data);
        // Missing server info or no default sink name counts as no output device.
        if (!info || !info->default_sink_name) {
            self->report(NoDevice);
            return;
        }
        self->sinkSeen = false;
        if (pa_operation *op = pa_context_get_sink_info_by_name(c, info->default_sink_name, &State::onSink, self))
            pa_operation_unref(op);
    }

    static void onSink(pa_context *, const pa_sink_info *sink, int last, void *data)
    {
        auto *self = static_cast<State *>(data);
        if (sink) {
            // Checked in order: the null sink, then mute, then a loudest channel at zero; only a
            // sink passing all three reports an empty line.
            self->sinkSeen = true;
            // PulseAudio's stand-in when no card is there plays into nothing.
            if (qstrcmp(sink->name, "auto_null") == 0)
                self->report(NoDevice);
            else if (sink->mute)
                self->report(Muted);
            else if (pa_cvolume_max(&sink->volume) == PA_VOLUME_MUTED)
                self->report(ZeroVolume);
            else
                self->report(QString());
            return;
        }
        // The listing ends with a call carrying no sink and last set; if no sink came before it,
        // the named default sink was not found.
        if (last != 0 && !self->sinkSeen)
            self->report(NoDevice);
    }
};

std::unique_ptr<SinkWatch> SinkWatch::start(QObject *receiver, Handler handler)
{
    std::unique_ptr<SinkWatch> watch(new SinkWatch);
    watch->mState = std::make_unique<State>();
    State &state = *watch->mState;
    state.receiver = receiver;
    state.handler = std::move(handler);
    state.loop = pa_threaded_mainloop_new();
    // Returning here destroys the watch; its destructor does nothing while loop is null.
    if (!state.loop)
        return nullptr;
    pa_threaded_mainloop_lock(state.loop);
    state.connectContext();
    pa_threaded_mainloop_unlock(state.loop);
    // When the thread cannot start, context and loop are released here and loop is cleared, so the
    // discarded watch's destructor skips them.
    if (pa_threaded_mainloop_start(state.loop) < 0) {
        pa_context_unref(state.context);
        pa_threaded_mainloop_free(state.loop);
        state.loop = nullptr;
        return nullptr;
    }
    return watch;
}

SinkWatch::~SinkWatch()
{
    if (!mState || !mState->loop)
        return;
    // Stopped first, so no callback runs while the context goes.
    pa_threaded_mainloop_stop(mState->loop);
    // Without the state callback, the disconnect cannot reach onState, which would report NoServer
    // and arm a retry.
    pa_context_set_state_callback(mState->context, nullptr, nullptr);
    pa_context_disconnect(mState->context);
    pa_context_unref(mState->context);
    pa_threaded_mainloop_free(mState->loop);
}
