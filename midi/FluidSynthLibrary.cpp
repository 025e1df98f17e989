/*
 * Opens FluidSynth and libasound at run time and fills one table of function pointers by name. The
 * header's macro lists drive both the members and the lookups, so a name added there is declared
 * and resolved together. instance() hands out the finished table, or null if anything was not
 * found.
 */
#include "FluidSynthLibrary.h"

#include "FluidSynthLog.h"

#include <dlfcn.h>

#include <memory>

namespace {

// Resolves every function or none: a half-filled table would crash on the first missing one.
template<typename Function>
bool resolve(void *handle, const char *soname, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) {
        qCDebug(lcFluidSynth, "%s has no %s", soname, name);
    }
    return function != nullptr;
}

void *openLibrary(const char *soname)
{
    // RTLD_NOW makes a library with unresolved symbols fail here instead of at some later call.
    void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qCDebug(lcFluidSynth, "cannot load %s: %s", soname, dlerror());
    }
    return handle;
}

std::unique_ptr<const FluidSynthLibrary> load()
{
    // Never closed: FluidSynth's audio threads and glib's atexit handlers may outlive any
    // player, and unloading glib is not supported.
    void *fluidSynth = openLibrary(FluidSynthLibrary::FluidSynthSoname);
    void *asound = openLibrary(FluidSynthLibrary::AsoundSoname);
    if (!fluidSynth || !asound) {
        return nullptr;
    }
    auto library = std::make_unique<FluidSynthLibrary>();
    bool complete = true;
// resolve() stands before && so that it still runs after a failure, and the log names every
// missing function.
#define BRIVANDO_RESOLVE(name)                                                                     \
    complete = resolve(fluidSynth, FluidSynthLibrary::FluidSynthSoname, #name, library->name)      \
        && complete;
    BRIVANDO_FLUIDSYNTH_FUNCTIONS(BRIVANDO_RESOLVE)
#undef BRIVANDO_RESOLVE
#define BRIVANDO_RESOLVE(name)                                                                     \
    complete = resolve(asound, FluidSynthLibrary::AsoundSoname, #name, library->name) && complete;
    BRIVANDO_ASOUND_FUNCTIONS(BRIVANDO_RESOLVE)
#undef BRIVANDO_RESOLVE
    if (!complete) {
        return nullptr;
    }
    return library;
}

} // namespace

const FluidSynthLibrary *FluidSynthLibrary::instance()
{
    // Threads racing here still load once, and a failed load stays null for the run. The released
    // table is never destroyed.
    static const FluidSynthLibrary *const library = load().release();
    return library;
}
