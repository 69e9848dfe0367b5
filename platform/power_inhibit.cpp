// Sleep held off while the game runs: a "sleep" inhibitor lock of the login manager in
// block mode, taken over the system bus. The lock is a file descriptor; closing it (or the
// process ending) releases it, so it never outlives the game.
#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"

namespace {
int g_InhibitFd = -1;
int g_HeldByBackend = 0;
}  // namespace

int Plat_InhibitSuspend(const char* whoSjis, const char* whySjis) {
  Plat_ReleaseSuspendInhibit();
  const int backend = PlatPower_BackendInhibit();
  if (backend >= 0) {
    g_HeldByBackend = backend;
    return backend;
  }
  const std::string who = Plat_SjisToUtf8(whoSjis ? whoSjis : "");
  const std::string why = Plat_SjisToUtf8(whySjis ? whySjis : "");
  sd_bus* bus = nullptr;
  int r = sd_bus_open_system(&bus);
  if (r < 0) {
    std::fprintf(stderr, "suspend: no system bus (%s): sleep is not held off\n", std::strerror(-r));
    return 0;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "Inhibit", &error, &reply, "ssss", "sleep", who.c_str(), why.c_str(), "block");
  int fd = -1;
  if (r >= 0) r = sd_bus_message_read(reply, "h", &fd);
  if (r >= 0 && fd >= 0) {
    // The reply owns its descriptor: keep a copy of our own.
    g_InhibitFd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (g_InhibitFd < 0) r = -errno;
  }
  if (r < 0 || g_InhibitFd < 0)
    std::fprintf(stderr, "suspend: the login manager holds no sleep lock (%s): sleep is not held off\n",
                 error.message ? error.message : std::strerror(r < 0 ? -r : EIO));
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return g_InhibitFd >= 0 ? 1 : 0;
}

void Plat_ReleaseSuspendInhibit() {
  if (g_InhibitFd >= 0) close(g_InhibitFd);
  g_InhibitFd = -1;
  g_HeldByBackend = 0;
}

int Plat_SuspendInhibited() { return g_InhibitFd >= 0 || g_HeldByBackend ? 1 : 0; }
