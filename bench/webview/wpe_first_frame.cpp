// The standalone peer of the web-view benchmarks: a plain WPE program (no host, no renderer) that
// opens a view on the fdo exportable SHM back end, loads the addresses it is given one after the other
// and prints, for each, the milliseconds from its start (the process's start for the first, so the
// loading of the engine's libraries counts as the host's opening of its module does; the load call
// for the next) to the first frame that shows the page: its middle pixel in the page's colour,
// red for the first page and blue for the others (the pages are solid colours):
//
//     wpe_first_frame URL [URL...]    ->    first 171.2\nnext 23.4\n...
#include <glib.h>
#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>
#include <wpe/wpe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  std::vector<const char*> urls;
  std::size_t current = 0;
  Clock::time_point started;
  bool failed = false;
  WebKitWebView* view = nullptr;
  wpe_view_backend_exportable_fdo* exportable = nullptr;
  GMainLoop* loop = nullptr;
};

void LoadNext(Run& run) { webkit_web_view_load_uri(run.view, run.urls[run.current]); }

// The middle pixel in the page's colour: red for the first page, blue for the next (BGRA bytes).
bool ShowsPage(const Run& run, const std::uint8_t* pixels, int width, int height, int stride) {
  const std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(height / 2) * stride + (width / 2) * 4;
  return run.current == 0 ? (p[2] > 240 && p[1] < 15 && p[0] < 15) : (p[0] > 240 && p[1] < 15 && p[2] < 15);
}

void OnShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
  auto& run = *static_cast<Run*>(data);
  wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
  wl_shm_buffer_begin_access(shm);
  const bool shown = run.current < run.urls.size() &&
                     ShowsPage(run, static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(shm)), wl_shm_buffer_get_width(shm),
                               wl_shm_buffer_get_height(shm), wl_shm_buffer_get_stride(shm));
  wl_shm_buffer_end_access(shm);
  wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(run.exportable, buffer);
  wpe_view_backend_exportable_fdo_dispatch_frame_complete(run.exportable);
  if (!shown) return;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - run.started).count();
  std::printf("%s %.1f\n", run.current == 0 ? "first" : "next", ms);
  std::fflush(stdout);
  if (++run.current == run.urls.size()) {
    g_main_loop_quit(run.loop);
    return;
  }
  run.started = Clock::now();
  LoadNext(run);
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  std::fprintf(stderr, "load failed: %s: %s\n", uri, error->message);
  auto& run = *static_cast<Run*>(data);
  run.failed = true;
  g_main_loop_quit(run.loop);
  return TRUE;
}

}  // namespace

// When the process started (exec, before the dynamic loader mapped the engine's libraries), on the
// steady clock: the kernel's start time in clock ticks since boot, against the boot-time clock.
Clock::time_point ProcessStart() {
  std::FILE* stat = std::fopen("/proc/self/stat", "r");
  unsigned long long ticks = 0;
  if (stat != nullptr) {
    // Field 22; the command name (field 2) is in parentheses and has no ')' here.
    if (std::fscanf(stat, "%*d (%*[^)]) %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &ticks) != 1)
      ticks = 0;
    std::fclose(stat);
  }
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const double sinceBoot = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9;
  const double age = ticks == 0 ? 0 : sinceBoot - static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(age));
}

int main(int argc, char** argv) {
  Run run;
  run.started = ProcessStart();
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s URL [URL...]\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) run.urls.push_back(argv[i]);
  setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);  // as the host does: no accessibility bus
  wpe_loader_init("libWPEBackend-fdo-1.0.so.1");
  if (!wpe_fdo_initialize_shm()) {
    std::fprintf(stderr, "cannot initialise the fdo back end\n");
    return 1;
  }
  static const wpe_view_backend_exportable_fdo_client client = {nullptr, nullptr, OnShmBuffer, nullptr, nullptr};
  run.exportable = wpe_view_backend_exportable_fdo_create(&client, &run, 800, 600);
  WebKitWebViewBackend* backend = webkit_web_view_backend_new(
      wpe_view_backend_exportable_fdo_get_view_backend(run.exportable),
      reinterpret_cast<GDestroyNotify>(wpe_view_backend_exportable_fdo_destroy), run.exportable);
  run.view = WEBKIT_WEB_VIEW(webkit_web_view_new(backend));
  g_signal_connect(run.view, "load-failed", G_CALLBACK(OnLoadFailed), &run);
  run.loop = g_main_loop_new(nullptr, FALSE);
  LoadNext(run);
  g_main_loop_run(run.loop);
  g_object_unref(run.view);
  g_main_loop_unref(run.loop);
  return run.failed ? 1 : 0;
}
