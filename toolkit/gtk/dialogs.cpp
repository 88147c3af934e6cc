// File dialogs and message boxes. Both are shown without a nested loop: the
// answer comes from the dialog's "response" signal while the event loop
// keeps running, and every response other than accepting (Escape, closing
// the dialog, Cancel) counts as a cancel.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "backend.hpp"

namespace toolkit::gtk {
namespace {

// "*.<ext>" with every letter matched in either case, so a filter for
// "gguf" also shows "MODEL.GGUF". "*" (or an empty extension) shows all.
std::string patternForExtension(std::string_view extension) {
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  // Leading dots are stripped first, so "." and "" both give "*". Each letter becomes a two-case
  // bracket: "gguf" gives "*.[gG][gG][uU][fF]" and "mp3" gives "*.[mM][pP]3". Glob characters are
  // bracketed so they match themselves, e.g. "a*" gives "*.[aA][*]".
  if (extension.empty() || extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u) != 0) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// Save wins over directory; "multiple" only changes the open titles.
const char* defaultTitle(const FileDialogOptions& options) {
  if (options.save) return "Save File";
  if (options.directory) return options.multiple ? "Select Folders" : "Select Folder";
  return options.multiple ? "Open Files" : "Open File";
}

// Starts the dialog at `defaultPath`: a folder opens in it; a file is
// preselected (open) or proposed as the name in its folder (save).
void applyDefaultPath(GtkFileChooser* chooser, const FileDialogOptions& options) {
  // With no default path, or an empty one, the dialog keeps its own starting folder.
  if (!options.defaultPath || options.defaultPath->empty()) return;
  const std::string& path = *options.defaultPath;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  GCharPtr base(g_path_get_basename(path.c_str()));
  // The folder is set only for an absolute path whose parent exists. A relative "report.pdf" has
  // the parent ".", so it is skipped.
  if (g_file_test(folder.get(), G_FILE_TEST_IS_DIR) && g_path_is_absolute(path.c_str())) {
    gtk_file_chooser_set_current_folder(chooser, folder.get());
  }
  // Saving proposes the base name even when its folder does not exist; opening preselects the file
  // only when it exists.
  if (options.save) {
    gtk_file_chooser_set_current_name(chooser, base.get());
  } else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    gtk_file_chooser_select_filename(chooser, path.c_str());
  }
}

// Heap-allocated for each file dialog and deleted in the response handler; it carries the caller's
// callback.
struct FileDialogRequest {
  std::function<void(std::optional<std::vector<std::string>>)> done;
};

// Only GTK_RESPONSE_ACCEPT yields paths. An accept that returns no file names is reported as
// nullopt, the same as a cancel.
void onFileDialogResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<FileDialogRequest*>(data);
  std::optional<std::vector<std::string>> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item != nullptr; item = item->next) {
      paths.emplace_back(static_cast<const char*>(item->data));
    }
    g_slist_free_full(files, g_free);
    if (!paths.empty()) chosen = std::move(paths);
  }
  // The request owns the callback; the dialog is released once it is off
  // the screen, outside its own signal emission.
  auto done = std::move(request->done);
  delete request;
  g_signal_handlers_disconnect_by_data(dialog, data);
  gtk_native_dialog_destroy(dialog);
  // The reference from gtk_file_chooser_native_new is dropped from an idle callback, so the dialog
  // is not finalized inside its own response emission.
  g_idle_add(
      [](gpointer object) -> gboolean {
        g_object_unref(object);
        return G_SOURCE_REMOVE;
      },
      dialog);
  // The callback runs last, after the request is freed and the dialog is torn down.
  done(std::move(chosen));
}

// A message box answers once it is gone: after a response, or when it is
// destroyed with its parent window (answered as a cancel).
struct MessageDialogRequest {
  std::function<void(bool)> done;
  gint response = GTK_RESPONSE_NONE;
};

// Records the button and destroys the dialog; onMessageDialogDestroy then gives the answer.
void onMessageDialogResponse(GtkDialog* dialog, gint response, gpointer data) {
  static_cast<MessageDialogRequest*>(data)->response = response;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Every message box ends here, whether after a response or when destroyed with its parent. Only OK
// and Yes confirm; GTK_RESPONSE_NONE, left when there was no response, counts as a cancel.
// Disconnecting first ensures a single answer.
void onMessageDialogDestroy(GtkWidget* dialog, gpointer data) {
  auto* request = static_cast<MessageDialogRequest*>(data);
  g_signal_handlers_disconnect_by_data(dialog, data);
  auto done = std::move(request->done);
  const bool confirmed =
      request->response == GTK_RESPONSE_OK || request->response == GTK_RESPONSE_YES;
  delete request;
  done(confirmed);
}

}  // namespace

void GtkShellBackend::showFileDialog(
    Window* parent, const FileDialogOptions& options,
    std::function<void(std::optional<std::vector<std::string>>)> done) {
  // Save takes precedence over directory when both are set.
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  if (options.save) {
    action = GTK_FILE_CHOOSER_ACTION_SAVE;
  } else if (options.directory) {
    action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
  }
  const std::string title = options.title.value_or(defaultTitle(options));
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), gtkWindowOf(parent), action,
      options.save ? "_Save" : (options.directory ? "_Select" : "_Open"), "_Cancel");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // Multiple selection is never enabled for saving.
  gtk_file_chooser_set_select_multiple(chooser, options.multiple && !options.save ? TRUE : FALSE);
  gtk_file_chooser_set_create_folders(chooser, options.canCreateDirectories ? TRUE : FALSE);
  if (options.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);

  // Filters are added only for file modes, not for folder selection.
  if (!options.directory) {
    for (const auto& filter : options.filters) {
      GtkFileFilter* gtkFilter = gtk_file_filter_new();  // floating, taken by the chooser
      gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
      for (const auto& extension : filter.extensions) {
        gtk_file_filter_add_pattern(gtkFilter, patternForExtension(extension).c_str());
      }
      gtk_file_chooser_add_filter(chooser, gtkFilter);
    }
  }
  applyDefaultPath(chooser, options);

  // Freed by onFileDialogResponse; the dialog is shown without blocking.
  auto* request = new FileDialogRequest{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(onFileDialogResponse), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkShellBackend::showMessageDialog(Window* parent, const MessageDialogOptions& options,
                                        std::function<void(bool)> done) {
  // Warning and Error keep their type. An Info dialog with more than an OK button becomes a
  // question.
  GtkMessageType type = GTK_MESSAGE_INFO;
  if (options.kind == MessageDialogOptions::Kind::Warning) type = GTK_MESSAGE_WARNING;
  if (options.kind == MessageDialogOptions::Kind::Error) type = GTK_MESSAGE_ERROR;
  if (options.buttons != MessageDialogOptions::Buttons::Ok &&
      options.kind == MessageDialogOptions::Kind::Info) {
    type = GTK_MESSAGE_QUESTION;
  }

  GtkWindow* owner = gtkWindowOf(parent);
  GtkWidget* dialog = gtk_message_dialog_new(
      owner, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", options.message.c_str());
  // The title is the option, else the parent window's title, else empty.
  std::string title = options.title.value_or(parent != nullptr ? parent->title() : std::string());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());

  auto* box = GTK_DIALOG(dialog);
  // The cancelling button is added before the confirming one, and the confirming one is the
  // default response.
  switch (options.buttons) {
    case MessageDialogOptions::Buttons::Ok:
      gtk_dialog_add_button(box, options.okLabel.value_or("_OK").c_str(), GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(box, GTK_RESPONSE_OK);
      break;
    case MessageDialogOptions::Buttons::OkCancel:
      gtk_dialog_add_button(box, options.cancelLabel.value_or("_Cancel").c_str(),
                            GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(box, options.okLabel.value_or("_OK").c_str(), GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(box, GTK_RESPONSE_OK);
      break;
    case MessageDialogOptions::Buttons::YesNo:
      gtk_dialog_add_button(box, options.cancelLabel.value_or("_No").c_str(), GTK_RESPONSE_NO);
      gtk_dialog_add_button(box, options.okLabel.value_or("_Yes").c_str(), GTK_RESPONSE_YES);
      gtk_dialog_set_default_response(box, GTK_RESPONSE_YES);
      break;
  }

  // The response and destroy handlers share one request, and the destroy handler deletes it.
  auto* request = new MessageDialogRequest{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(onMessageDialogResponse), request);
  g_signal_connect(dialog, "destroy", G_CALLBACK(onMessageDialogDestroy), request);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace toolkit::gtk
