#include "plugin.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "errors.hpp"

#ifndef ZONARIS_MAP_PLUGIN_DIR
#  define ZONARIS_MAP_PLUGIN_DIR "."
#endif

namespace zmap {

namespace {

std::atomic<bool> loaded{false};

constexpr const char* plugin_name = "zonaris-map-gis.so";

[[noreturn]] void plugin_error(const std::string& path, const std::string& why) {
  throw Failure(ExitCode::internal,
                "cannot load the GIS and drawing plugin " + path + ": " + why +
                    " (it is installed with zonaris-map; reinstall zonaris-map)");
}

// The directory of the running executable, from /proc/self/exe, so that a
// program reached through a symbolic link still finds its plugin.
std::string executable_dir() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return ".";
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string plugin_path() {
  return executable_dir() + "/" + ZONARIS_MAP_PLUGIN_DIR + "/" + plugin_name;
}

// The plugin opened once for the life of the process: it is never closed,
// since GDAL and fontconfig keep state that outlives any one call.
void* plugin_handle() {
  static std::once_flag once;
  static void* handle = nullptr;
  std::call_once(once, [] {
    const std::string path = plugin_path();
    // Lazy binding, as for the libraries a program is linked with: binding
    // all of GDAL's functions up front costs a run milliseconds it never
    // uses. The plugin is built with the program, so their symbols match.
    handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
      // The loader's reason, without the path it starts with when it has one.
      const char* error = dlerror();
      std::string why = error ? error : "unknown reason";
      if (why.compare(0, path.size() + 2, path + ": ") == 0) why.erase(0, path.size() + 2);
      plugin_error(path, why);
    }
  });
  return handle;
}

}  // namespace

const void* gis_plugin_table(const char* symbol) {
  void* table = dlsym(RTLD_DEFAULT, symbol);
  if (!table) {
    void* handle = plugin_handle();
    dlerror();
    table = dlsym(handle, symbol);
    if (!table) plugin_error(plugin_path(), std::string("it has no ") + symbol);
  }
  loaded.store(true);
  return table;
}

bool gis_plugin_loaded() { return loaded.load(); }

}  // namespace zmap
