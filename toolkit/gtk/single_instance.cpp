// Single instance on Linux: an flock(2) on a lock file marks the running
// instance, and a Unix stream socket served by GSocketService in the main
// loop carries the second-launch message to it. Both live in a private
// folder of the user: $XDG_RUNTIME_DIR/<identifier>, or /tmp/<identifier>-<uid>
// when XDG_RUNTIME_DIR is unset; the folder must be a directory (not a link)
// owned by the user with no access for anyone else.
//
// One connection carries one message: the sender writes it, shuts down its
// writing side and waits for a one-byte acknowledgement, which the receiver
// writes after its callback has returned. The receiver takes connections from
// its own user only (SO_PEERCRED) and drops messages over the size bound
// without answering. A lock held by a killed instance ends with it; its socket
// file stays behind and is replaced by the next instance that gets the lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../core/extensions/single_instance.hpp"
#include "backend.hpp"

namespace toolkit::gtk {
namespace {

constexpr std::uint8_t kAcknowledgement = 0x06;
// How long a receiver waits for a sender's message, and a sender for the
// acknowledgement (the first instance may be busy starting its window).
constexpr guint kReceiveTimeoutSeconds = 5;
constexpr int kAcknowledgementTimeoutSeconds = 10;
constexpr std::size_t kReadChunk = 4096;

std::string systemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Creates (when missing) and checks the private folder.
Result<std::string> privateFolder(const std::string& identifier) {
  const uid_t uid = getuid();
  const std::string name = identifier.empty() ? "single-instance" : identifier;
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  const std::string folder =
      runtime != nullptr && runtime[0] == '/'
          ? std::string(runtime) + "/" + name
          : std::string(g_get_tmp_dir()) + "/" + name + "-" + std::to_string(uid);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return Error{systemError("cannot create " + folder, errno)};
  }
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0)
    return Error{systemError("cannot inspect " + folder, errno)};
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) {
    return Error{folder + " is not a private folder of this user"};
  }
  return folder;
}

Result<sockaddr_un> socketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return Error{"socket path too long: " + path};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// What the receiving connections share with the transport; `onMessage` is
// cleared when the transport stops serving.
struct Server {
  std::function<void(std::vector<std::uint8_t>)> onMessage;
};

// One accepted connection: reads the message without blocking the loop,
// hands it over, acknowledges it and closes. Deletes itself.
class Receiver {
 public:
  Receiver(std::shared_ptr<Server> server, GSocketConnection* connection)
      : server_(std::move(server)), connection_(G_SOCKET_CONNECTION(g_object_ref(connection))) {}

  void start() { readMore(); }

 private:
  void readMore() {
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection_.get()));
    g_input_stream_read_async(in, chunk_, sizeof chunk_, G_PRIORITY_DEFAULT, nullptr, onRead, this);
  }

  static void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Receiver*>(data);
    GError* rawError = nullptr;
    const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &rawError);
    GErrorPtr error(rawError);
    if (n < 0) return self->finish(false);
    if (n == 0) return self->finish(true);
    self->message_.insert(self->message_.end(), self->chunk_, self->chunk_ + n);
    if (self->message_.size() > single_instance::kMaxFrameSize) return self->finish(false);
    self->readMore();
  }

  void finish(bool complete) {
    if (complete && server_->onMessage) {
      server_->onMessage(std::move(message_));
      GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection_.get()));
      g_output_stream_write_all(out, &kAcknowledgement, 1, nullptr, nullptr, nullptr);
    }
    g_io_stream_close(G_IO_STREAM(connection_.get()), nullptr, nullptr);
    delete this;
  }

  std::shared_ptr<Server> server_;
  GObjectPtr<GSocketConnection> connection_;
  std::vector<std::uint8_t> message_;
  std::uint8_t chunk_[kReadChunk]{};
};

gboolean onIncoming(GSocketService* /*service*/, GSocketConnection* connection, GObject* /*source*/,
                    gpointer data) {
  auto& server = *static_cast<std::shared_ptr<Server>*>(data);
  GSocket* socket = g_socket_connection_get_socket(connection);
  GObjectPtr<GCredentials> credentials(g_socket_get_credentials(socket, nullptr));
  const uid_t peer = credentials ? g_credentials_get_unix_user(credentials.get(), nullptr)
                                 : static_cast<uid_t>(-1);
  if (!credentials || peer != getuid()) {
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return TRUE;
  }
  g_socket_set_timeout(socket, kReceiveTimeoutSeconds);
  (new Receiver(server, connection))->start();
  return TRUE;
}

class GtkSingleInstanceTransport final : public SingleInstanceTransport {
 public:
  explicit GtkSingleInstanceTransport(std::string identifier)
      : identifier_(std::move(identifier)) {}
  GtkSingleInstanceTransport(const GtkSingleInstanceTransport&) = delete;
  GtkSingleInstanceTransport& operator=(const GtkSingleInstanceTransport&) = delete;
  ~GtkSingleInstanceTransport() override { release(); }

  Result<bool> acquire(const std::string& lockName) override {
    auto folder = privateFolder(identifier_);
    if (!folder) return folder.error();
    folder_ = *folder;
    const std::string path = folder_ + "/" + lockName;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Error{systemError("cannot open " + path, errno)};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lockFd_ = fd;
      return true;
    }
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return false;
    return Error{systemError("cannot lock " + path, error)};
  }

  Result<void> listen(const std::string& endpointName,
                      std::function<void(std::vector<std::uint8_t>)> onMessage) override {
    if (lockFd_ < 0) return Error{"listening needs the lock"};
    const std::string path = folder_ + "/" + endpointName;
    auto address = socketAddress(path);
    if (!address) return address.error();

    // Holding the lock makes any socket file left here a stale one.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      return Error{systemError("cannot remove the stale " + path, errno)};
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Error{systemError("cannot create a socket", errno)};
    if (bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
      const int error = errno;
      close(fd);
      return Error{systemError("cannot serve " + path, error)};
    }
    socketPath_ = path;

    GError* rawError = nullptr;
    GObjectPtr<GSocket> socket(g_socket_new_from_fd(fd, &rawError));
    GErrorPtr error(rawError);
    if (!socket) {
      close(fd);
      return Error{std::string("cannot serve ") + path + ": " + error->message};
    }
    service_.reset(g_socket_service_new());
    if (g_socket_listener_add_socket(G_SOCKET_LISTENER(service_.get()), socket.get(), nullptr,
                                     &rawError) == FALSE) {
      GErrorPtr addError(rawError);
      return Error{std::string("cannot serve ") + path + ": " + addError->message};
    }
    server_ = std::make_shared<Server>(Server{std::move(onMessage)});
    g_signal_connect_data(
        service_.get(), "incoming", G_CALLBACK(onIncoming), new std::shared_ptr<Server>(server_),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Server>*>(data); },
        GConnectFlags{});
    g_socket_service_start(service_.get());
    return {};
  }

  Result<bool> send(const std::string& endpointName,
                    const std::vector<std::uint8_t>& message) override {
    if (folder_.empty()) {
      auto folder = privateFolder(identifier_);
      if (!folder) return folder.error();
      folder_ = *folder;
    }
    const std::string path = folder_ + "/" + endpointName;
    auto address = socketAddress(path);
    if (!address) return address.error();

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Error{systemError("cannot create a socket", errno)};
    struct Closer {
      int fd;
      ~Closer() { close(fd); }
    } closer{fd};
    const timeval timeout{kAcknowledgementTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
      if (errno == ENOENT || errno == ECONNREFUSED) return false;
      return Error{systemError("cannot connect to " + path, errno)};
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
      return Error{path + " is served by another user"};
    }

    std::size_t written = 0;
    while (written < message.size()) {
      const auto n = ::send(fd, message.data() + written, message.size() - written, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Error{systemError("cannot send to " + path, errno)};
      written += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);

    std::uint8_t answer = 0;
    for (;;) {
      const auto n = recv(fd, &answer, 1, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n == 1 && answer == kAcknowledgement) return true;
      if (n == 0)
        return Error{"the running instance closed the connection without handling the message"};
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return Error{"the running instance did not answer in time"};
      }
      return Error{systemError("no answer from " + path, errno)};
    }
  }

  void release() override {
    if (service_) {
      g_socket_service_stop(service_.get());
      g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
      service_.reset();
    }
    if (server_) {
      server_->onMessage = nullptr;
      server_.reset();
    }
    if (!socketPath_.empty()) {
      unlink(socketPath_.c_str());
      socketPath_.clear();
    }
    if (lockFd_ >= 0) {
      flock(lockFd_, LOCK_UN);
      close(lockFd_);
      lockFd_ = -1;
    }
  }

 private:
  std::string identifier_;
  std::string folder_;
  std::string socketPath_;
  int lockFd_ = -1;
  GObjectPtr<GSocketService> service_;
  std::shared_ptr<Server> server_;
};

}  // namespace

std::unique_ptr<SingleInstanceTransport> GtkShellBackend::singleInstanceTransport() {
  return std::make_unique<GtkSingleInstanceTransport>(options_.identifier);
}

}  // namespace toolkit::gtk
