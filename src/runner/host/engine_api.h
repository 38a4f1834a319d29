/* The one contract between the host program and the program's library "data/app.so".
 *
 * The host owns the process (and on Windows the window); the library holds the whole program
 * and its UI engine. Only what is declared here crosses between the two: plain C types, so the
 * two sides may be built by different compilers. Each side frees what it allocated: the host
 * never frees a pointer the library gave it, and the library copies whatever the host lends.
 *
 * The library exports one function, tovra_engine_api, and answers the table of its operations
 * for the version the host asks for, or null when it cannot serve that version. A host that
 * gets null must not call anything else of the library. A newer library may answer a longer
 * table: `size` says how many bytes of it are valid.
 *
 * Everything is called on the process's main thread. */
#ifndef TOVRA_ENGINE_API_H
#define TOVRA_ENGINE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TOVRA_ENGINE_API_VERSION 1u
#define TOVRA_ENGINE_API_SYMBOL "tovra_engine_api"

#if defined(_WIN32)
#define TOVRA_ENGINE_EXPORT __declspec(dllexport)
#else
#define TOVRA_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

/* What the engine is given to start: absolute UTF-8 paths (the host resolves them against its
 * own folder) and the process arguments after the program path. The engine copies all of it
 * during create_view; the host may free its strings afterwards. */
typedef struct TovraProject {
    const char* assets_path;
    const char* icu_data_path;
    const char* app_library_path;
    const char* entrypoint; /* null: the default entry point */
    int argc;
    const char* const* argv;
} TovraProject;

typedef struct TovraView TovraView;           /* the engine with its view; opaque to the host */
typedef struct TovraRegistrar TovraRegistrar; /* one plug-in's registrar; owned by the view */
typedef void (*TovraFrameCallback)(void* user);

typedef struct TovraEngineApi {
    uint32_t version; /* TOVRA_ENGINE_API_VERSION of the table answered */
    uint32_t size;    /* sizeof the table the library filled */

    /* Creates the engine and its view at width × height pixels for the project; null when
     * either cannot be made (the library writes why to the standard error). */
    TovraView* (*create_view)(int width, int height, const TovraProject* project);
    /* Ends the engine and frees the view; null is ignored. */
    void (*destroy_view)(TovraView* view);
    /* The view's native window: an HWND on Windows, 0 where the engine owns its window. */
    uintptr_t (*native_window)(TovraView* view);
    /* Offers a top-level window message to the view first; answers 1 and fills *result
     * when the view handled it, else 0. */
    int (*handle_top_level_message)(TovraView* view, uintptr_t window, uint32_t message, uintptr_t wparam,
                                    intptr_t lparam, intptr_t* result);
    void (*reload_system_fonts)(TovraView* view);
    /* Calls callback(user) once, after the next frame is on screen. */
    void (*set_next_frame_callback)(TovraView* view, TovraFrameCallback callback, void* user);
    void (*force_redraw)(TovraView* view);
    /* The registrar for a plug-in by name; null for a name the engine does not know. */
    TovraRegistrar* (*registrar_for_plugin)(TovraView* view, const char* name);
    /* The program's two native plug-ins; answer 1 when registered. */
    int (*register_printing_plugin)(TovraRegistrar* registrar);
    int (*register_url_launcher_plugin)(TovraRegistrar* registrar);
    /* DPI of a monitor (an HMONITOR on Windows; 0 for the primary screen). */
    uint32_t (*monitor_dpi)(uintptr_t monitor);
    /* After the host redirected the standard streams to a console. */
    void (*resync_output_streams)(void);
    /* Shows the engine's own window, where it has one (not on Windows, where the host owns it). */
    void (*show_window)(TovraView* view);
    /* Runs the engine's event loop until its window closes; answers the exit code. On Windows
     * the host runs the message loop itself and does not call this. */
    int (*run_loop)(TovraView* view);
} TovraEngineApi;

typedef const TovraEngineApi* (*TovraEngineApiFunction)(uint32_t wanted_version);

TOVRA_ENGINE_EXPORT const TovraEngineApi* tovra_engine_api(uint32_t wanted_version);

#ifdef __cplusplus
}
#endif

#endif
