// Placeholders for backend services whose GTK implementations are being
// written; each answers with an error until its own file defines it.
#include "backend.hpp"

namespace toolkit::gtk {

void GtkShellBackend::showFileDialog(
    Window* /*parent*/, const FileDialogOptions& /*options*/,
    std::function<void(std::optional<std::vector<std::string>>)> done) {
  done(std::nullopt);
}

void GtkShellBackend::showMessageDialog(Window* /*parent*/, const MessageDialogOptions& /*options*/,
                                        std::function<void(bool)> done) {
  done(false);
}

Result<void> GtkShellBackend::openWithSystem(const std::string& /*urlOrPath*/,
                                             const std::optional<std::string>& /*with*/) {
  return Error{"not available"};
}

Result<void> GtkShellBackend::revealInFileManager(const std::string& /*path*/) {
  return Error{"not available"};
}

std::unique_ptr<SingleInstanceTransport> GtkShellBackend::singleInstanceTransport() {
  return nullptr;
}

}  // namespace toolkit::gtk
