// The program `tovra` on Linux: loads the program's library "data/app.so" beside this
// executable, creates its view, registers the plug-ins, shows the window at its first frame and
// runs the engine's loop. Exit code 0 after a normal end, 1 when the library or its view could
// not be made. Title bar and scaling are the window manager's.
#include "host/engine_api.h"
#include "host/host_logic.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The executable's own folder, from the kernel rather than from argv[0] or the current folder.
std::string executableDir() {
    std::string buf(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (std::size_t(n) < buf.size()) {
            buf.resize(std::size_t(n));
            break;
        }
        buf.resize(buf.size() * 2);
    }
    return host::folderOf(buf, false);
}

struct Shown {
    const TovraEngineApi* api;
    TovraView* view;
};

void showAtFirstFrame(void* user) {
    auto* shown = static_cast<Shown*>(user);
    shown->api->show_window(shown->view);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = executableDir();
    if (!host::isAbsolutePath(dir, false)) {
        std::fprintf(stderr, "tovra: cannot find the program's own folder\n");
        return 1;
    }
    const auto paths = host::projectPaths(dir, false);
    // By full path only: a bare name would be searched for along the library path.
    void* library = dlopen(paths.appLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "tovra: cannot load %s: %s\n", paths.appLibrary.c_str(), dlerror());
        return 1;
    }
    auto entry = reinterpret_cast<TovraEngineApiFunction>(dlsym(library, TOVRA_ENGINE_API_SYMBOL));
    const TovraEngineApi* api = entry != nullptr ? entry(TOVRA_ENGINE_API_VERSION) : nullptr;
    if (api == nullptr || api->version != TOVRA_ENGINE_API_VERSION || api->size < sizeof(TovraEngineApi)) {
        std::fprintf(stderr, "tovra: %s does not offer engine interface %u\n", paths.appLibrary.c_str(),
                     TOVRA_ENGINE_API_VERSION);
        return 1;
    }

    // The arguments are handed on as they came; the program itself ignores them.
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    TovraProject project{paths.assets.c_str(), paths.icuData.c_str(), paths.appLibrary.c_str(), nullptr,
                         int(args.size()), args.data()};
    TovraView* view = api->create_view(host::kWindowWidth, host::kWindowHeight, &project);
    if (view == nullptr) {
        std::fprintf(stderr, "tovra: the engine could not create its view\n");
        return 1;
    }
    api->register_printing_plugin(api->registrar_for_plugin(view, "printing"));
    api->register_url_launcher_plugin(api->registrar_for_plugin(view, "url_launcher"));
    Shown shown{api, view};
    api->set_next_frame_callback(view, showAtFirstFrame, &shown);
    api->force_redraw(view);
    const int code = api->run_loop(view);
    api->destroy_view(view);
    // The library stays loaded: objects of its runtime may still be torn down at exit.
    return code;
}
