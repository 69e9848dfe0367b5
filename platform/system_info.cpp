// What the engine reports about the system it runs on.
#include <sys/utsname.h>

#include "platform/plat.h"

std::string Plat_GetOsVersionString() {
  struct utsname u;
  if (uname(&u) != 0) return "unknown";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}
