// One running copy per user: a lock file held with flock, and a local socket beside it on
// which the first copy hears a second one ask it to come to the front. flock locks belong
// to the open file, so they vanish with a crashed copy and never go stale.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"

namespace {

struct InstanceState {
  int lockFd = -1;
  int listenFd = -1;
  std::string socketPath;
};
InstanceState g_Instance;

// The name becomes part of a file name: keep it to a safe, short alphabet.
std::string SafeName(const char* name) {
  std::string r;
  for (const char* p = name ? name : ""; *p && r.size() < 64; ++p) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-';
    r += ok ? c : '_';
  }
  if (r.empty() || r[0] == '.') r.insert(r.begin(), 'x');
  return r;
}

bool UsableDir(const std::string& dir) {
  struct stat st;
  return !dir.empty() && dir[0] == '/' && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(dir.c_str(), W_OK | X_OK) == 0;
}

// Lock and socket paths. /tmp is shared by all users, so there the user id joins the name.
// The lock guards what the copies share, so it goes into the folder given (the save
// folder) when there is one; the socket only needs a place both copies can find.
void InstancePaths(const char* name, const char* lockFolderSjis, std::string* lockPath, std::string* socketPath) {
  std::string base = SafeName(name);
  std::string dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && UsableDir(runtime)) dir = runtime;
  std::string stem;
  if (!dir.empty()) stem = dir + "/" + base;
  if (stem.empty() || stem.size() + 6 > sizeof(sockaddr_un{}.sun_path))
    stem = "/tmp/" + base + "-" + std::to_string((unsigned long)getuid());
  *lockPath = stem + ".lock";
  *socketPath = stem + ".sock";
  std::string folder = lockFolderSjis && *lockFolderSjis ? Plat_FindPathUtf8(lockFolderSjis) : "";
  if (!folder.empty() && folder[0] != '/') {
    char cwd[4096];
    folder = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + folder : "";
  }
  if (UsableDir(folder)) *lockPath = folder + "/" + base + ".lock";
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() + 1 > sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

int Listen(const std::string& path) {
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Only the lock holder touches the socket path, so a file left there is a dead copy's.
  unlink(path.c_str());
  if (bind(fd, (const sockaddr*)&addr, sizeof addr) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Never blocks: a first copy that does not answer must not hang the second one.
void AskFirstCopyToFront(const std::string& path) {
  sockaddr_un addr;
  if (!FillAddress(path, &addr)) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (connect(fd, (const sockaddr*)&addr, sizeof addr) == 0) {
    static const char kRequest[] = "front\n";
    ssize_t sent = send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    (void)sent;  // the connection itself is the request
  }
  close(fd);
}

}  // namespace

int Plat_AcquireSingleInstance(const char* name, const char* lockFolderSjis) {
  std::string lockPath, socketPath;
  InstancePaths(name, lockFolderSjis, &lockPath, &socketPath);
  // A new open file every time, so that even a second call in this process sees the lock.
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "single instance: cannot open %s: %s\n", lockPath.c_str(), std::strerror(errno));
    return 1;
  }
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) {
      AskFirstCopyToFront(socketPath);
      return 0;
    }
    std::fprintf(stderr, "single instance: cannot lock %s: %s\n", lockPath.c_str(), std::strerror(err));
    return 1;
  }
  Plat_ReleaseSingleInstance();  // one held name at a time
  g_Instance.lockFd = fd;
  g_Instance.socketPath = socketPath;
  g_Instance.listenFd = Listen(socketPath);
  return 1;
}

void Plat_ReleaseSingleInstance() {
  if (g_Instance.listenFd >= 0) {
    close(g_Instance.listenFd);
    unlink(g_Instance.socketPath.c_str());
  }
  // The lock file stays: removing a file others may be about to lock would let two copies
  // lock two different files.
  if (g_Instance.lockFd >= 0) close(g_Instance.lockFd);
  g_Instance = InstanceState();
}

void PlatInstance_Poll() {
  if (g_Instance.listenFd < 0) return;
  for (int i = 0; i < 16; ++i) {  // a flood waits for the next poll
    int c = accept4(g_Instance.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR) continue;
      return;
    }
    char buf[16];
    ssize_t got = recv(c, buf, sizeof buf, MSG_DONTWAIT);
    (void)got;
    close(c);
    PlatMsg m;
    m.kind = PMSG_BRINGTOFRONT;
    Plat_PostMessage(m);
  }
}
