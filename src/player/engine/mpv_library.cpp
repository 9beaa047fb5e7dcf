/*
 * Opens libmpv at run time and defines functions with the names and signatures of its C interface,
 * so that engine code calls them as if it were linked to the library. The first call of a
 * forwarder asks symbol() for the real function, which opens the library through load() if that
 * has not happened yet. Later calls go straight through the stored pointer.
 */
#include "engine/mpv_library.h"

#include "engine/player_engine.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <dlfcn.h>

#include <mutex>

namespace {

// Also orders the threads: whoever returns from call_once sees the final g_handle, so it is read
// without a lock.
std::once_flag g_once;
void *g_handle = nullptr;

// The library of the interface the engine was built against: its major version is the soname's.
QByteArray libraryName()
{
    // The major version sits above the low 16 bits: 0x20001 >> 16 is 2, which gives "libmpv.so.2".
    return QByteArrayLiteral("libmpv.so.") + QByteArray::number(MPV_CLIENT_API_VERSION >> 16);
}

} // namespace

namespace MpvLibrary {

bool load()
{
    // A failed open also uses up the flag, so it is neither retried nor logged again, and later
    // calls just return false.
    std::call_once(g_once, [] {
        // Every symbol bound now, on whichever thread opens it, rather than at a first call on the UI
        // or render thread.
        g_handle = dlopen(libraryName().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!g_handle)
            qCWarning(lcPlayer).noquote()
                << "libmpv could not be opened:" << QString::fromLocal8Bit(dlerror());
    });
    return g_handle != nullptr;
}

void *symbol(const char *name)
{
    // The load() check matters: on Linux a null handle makes dlsym() search the whole process,
    // where it could find the forwarder of the same name below instead of the library's function.
    return load() ? dlsym(g_handle, name) : nullptr;
}

} // namespace MpvLibrary

// The functions of libmpv's interface the engine uses, each looked up once. Without the library they
// fail as libmpv itself does for a handle it cannot make.
#define ZENTORA_MPV_FORWARD(ret, name, params, args, fallback)                                               \
    extern "C" ret name params                                                                               \
    {                                                                                                        \
        static const auto fn = reinterpret_cast<ret(*) params>(MpvLibrary::symbol(#name));                   \
        if (!fn) return fallback;                                                                            \
        return fn args;                                                                                      \
    }

// The last argument is what a forwarder returns when its function was not found; void functions
// leave it empty. The lookup result is a static, so a null is kept as well. Without the library,
// makeCore() stops at the null from mpv_create(), so drainEvents(), which reads its event
// unchecked, never meets the null from mpv_wait_event(). A further mpv_* function needs its own
// line here, with the header's exact signature, to be opened on demand like these.
ZENTORA_MPV_FORWARD(mpv_handle *, mpv_create, (void), (), nullptr)
ZENTORA_MPV_FORWARD(int, mpv_initialize, (mpv_handle * ctx), (ctx), MPV_ERROR_UNINITIALIZED)
ZENTORA_MPV_FORWARD(void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx), )
ZENTORA_MPV_FORWARD(const char *, mpv_error_string, (int error), (error), "libmpv is missing")
ZENTORA_MPV_FORWARD(void, mpv_free, (void *data), (data), )
ZENTORA_MPV_FORWARD(int, mpv_set_option_string, (mpv_handle * ctx, const char *name, const char *data),
    (ctx, name, data), MPV_ERROR_UNINITIALIZED)
ZENTORA_MPV_FORWARD(int, mpv_observe_property,
    (mpv_handle * mpv, uint64_t reply_userdata, const char *name, mpv_format format),
    (mpv, reply_userdata, name, format), MPV_ERROR_UNINITIALIZED)
ZENTORA_MPV_FORWARD(int, mpv_set_property_async,
    (mpv_handle * ctx, uint64_t reply_userdata, const char *name, mpv_format format, void *data),
    (ctx, reply_userdata, name, format, data), MPV_ERROR_UNINITIALIZED)
ZENTORA_MPV_FORWARD(int, mpv_command_async, (mpv_handle * ctx, uint64_t reply_userdata, const char **args),
    (ctx, reply_userdata, args), MPV_ERROR_UNINITIALIZED)
ZENTORA_MPV_FORWARD(
    char *, mpv_get_property_string, (mpv_handle * ctx, const char *name), (ctx, name), nullptr)
ZENTORA_MPV_FORWARD(
    void, mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void *d), void *d), (ctx, cb, d), )
ZENTORA_MPV_FORWARD(mpv_event *, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout), nullptr)
ZENTORA_MPV_FORWARD(int, mpv_request_log_messages, (mpv_handle * ctx, const char *min_level),
    (ctx, min_level), MPV_ERROR_UNINITIALIZED)
ZENTORA_MPV_FORWARD(int, mpv_render_context_create,
    (mpv_render_context * *res, mpv_handle *mpv, mpv_render_param *params), (res, mpv, params),
    MPV_ERROR_UNINITIALIZED)
ZENTORA_MPV_FORWARD(void, mpv_render_context_set_update_callback,
    (mpv_render_context * ctx, mpv_render_update_fn callback, void *callback_ctx),
    (ctx, callback, callback_ctx), )
ZENTORA_MPV_FORWARD(int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param *params),
    (ctx, params), MPV_ERROR_UNINITIALIZED)
ZENTORA_MPV_FORWARD(int, mpv_render_context_get_info, (mpv_render_context * ctx, mpv_render_param param),
    (ctx, param), MPV_ERROR_UNINITIALIZED)
ZENTORA_MPV_FORWARD(void, mpv_render_context_free, (mpv_render_context * ctx), (ctx), )
