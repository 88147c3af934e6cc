// Placeholders for backend services whose GTK implementations are being
// written; each answers with an error until its own file defines it.
#include "backend.hpp"

namespace toolkit::gtk {

std::unique_ptr<SingleInstanceTransport> GtkShellBackend::singleInstanceTransport() {
  return nullptr;
}

}  // namespace toolkit::gtk
