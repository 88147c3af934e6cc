// Process-level services on POSIX systems: random bytes, environment and
// threads with a chosen stack size.
#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "../core/backend.hpp"

namespace toolkit {

// Loops because getrandom may return fewer bytes than asked; each call requests only the unfilled
// tail.
Result<void> secureRandomBytes(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const auto n = getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      // A signal interruption retries without losing the progress already counted in filled.
      if (errno == EINTR) continue;
      return Error{std::string("no secure random source: ") + std::strerror(errno)};
    }
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

void setProcessEnvironment(const char* name, const std::string& value) {
  // The overwrite flag of 1 replaces any existing value.
  setenv(name, value.c_str(), 1);
}

Result<void> runOnDedicatedThread(std::size_t stackSize, const char* name,
                                  const std::function<void()>& task) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stackSize);
  pthread_t thread;
  // The task is passed by address; pthread_join below blocks the caller until the thread ends, so
  // the referenced function outlives its use.
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        (*static_cast<const std::function<void()>*>(data))();
        return nullptr;
      },
      const_cast<std::function<void()>*>(&task));  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  // Destroying attr after creation does not affect the running thread.
  pthread_attr_destroy(&attr);
  if (rc != 0) return Error{std::strerror(rc)};
  // The name is set after start, so the thread briefly runs unnamed.
  pthread_setname_np(thread, name);
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace toolkit
