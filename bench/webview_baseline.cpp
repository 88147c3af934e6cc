// A bare WebKitGTK window loading a small static page: the yardstick the
// start-up and memory numbers of build/larkmoor are compared against.
//
//   webview_baseline <page URL> [--hold]
//
// When the page first paints content (first-contentful-paint, seen by a
// document-start user script and posted back through a script message
// handler), it writes "rendered <ms since main() began>" to the file named
// by LARKMOOR_READY_FILE, the same line build/larkmoor writes. Without
// --hold it then quits; with --hold it stays up until its window is closed
// or it gets SIGTERM/SIGINT, so its memory can be read after the render.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const auto gStarted = std::chrono::steady_clock::now();

constexpr const char* kReportScript = R"JS(
if (window.top === window) {
  let reported = false;
  const report = () => {
    if (reported) return;
    reported = true;
    window.webkit.messageHandlers.rendered.postMessage("rendered");
  };
  try {
    const observer = new PerformanceObserver((list) => {
      if (list.getEntries().some((e) => e.name === "first-contentful-paint")) {
        observer.disconnect();
        report();
      }
    });
    observer.observe({ type: "paint", buffered: true });
  } catch {
    addEventListener("load", () => requestAnimationFrame(() => requestAnimationFrame(report)));
  }
}
)JS";

struct State {
  bool hold = false;
  bool reported = false;
};

void onRendered(WebKitUserContentManager*, gpointer, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (state->reported) return;
  state->reported = true;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gStarted)
          .count();
  if (const char* path = std::getenv("LARKMOOR_READY_FILE"); path != nullptr && *path != '\0') {
    std::ofstream(path) << "rendered " << ms << "\n";
  } else {
    std::printf("rendered %g\n", ms);
  }
  if (!state->hold) gtk_main_quit();
}

gboolean onSignal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  State state;
  const char* url = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hold") == 0) {
      state.hold = true;
    } else {
      url = argv[i];
    }
  }
  if (url == nullptr) {
    std::fprintf(stderr, "usage: %s <page URL> [--hold]\n", argv[0]);
    return 2;
  }

  gtk_init(&argc, &argv);
  g_unix_signal_add(SIGTERM, onSignal, nullptr);
  g_unix_signal_add(SIGINT, onSignal, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(kReportScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-received::rendered", G_CALLBACK(onRendered), &state);
  webkit_user_content_manager_register_script_message_handler(content, "rendered");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "larkmoor-baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 600);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
