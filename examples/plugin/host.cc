// A host program that loads a plugin with dlopen and runs its entry point kvt_plugin_run.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PLUGIN\n", argv[0]);
        return 2;
    }
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    // POSIX gives a function's address through dlsym's object pointer.
    void* entry = dlsym(plugin, "kvt_plugin_run");
    if (entry == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        dlclose(plugin);
        return 1;
    }
    reinterpret_cast<void (*)()>(entry)();
    std::fflush(stdout);
    return dlclose(plugin) == 0 ? 0 : 1;
}
