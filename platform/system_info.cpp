// What the engine reports about the system it runs on: the kernel, the CPU, the graphics
// card and the renderer.
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "platform/backend.h"

std::string Plat_GetOsVersionString() {
  struct utsname u;
  if (uname(&u) != 0) return "unknown";
  return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

void Plat_GetOsVersion(u32* major, u32* minor) {
  *major = *minor = 0;
  struct utsname u;
  if (uname(&u) != 0) return;
  unsigned a = 0, b = 0;
  if (std::sscanf(u.release, "%u.%u", &a, &b) >= 1) {
    *major = a;
    *minor = b;
  }
}

void Plat_GetCpuId(PlatCpuId* out) {
  *out = PlatCpuId{};
#if defined(__i386__) || defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid_max tests the ID flag of EFLAGS itself on 32-bit builds.
  const unsigned maxLeaf = __get_cpuid_max(0, nullptr);
  if (maxLeaf == 0 && !__get_cpuid(0, &a, &b, &c, &d)) return;
  out->hasCpuid = 1;
  __cpuid(0, a, b, c, d);
  out->maxLeaf = a;
  out->vendor[0] = b;
  out->vendor[1] = d;
  out->vendor[2] = c;
  if (out->maxLeaf >= 1) {
    __cpuid(1, a, b, c, d);
    out->leaf1Edx = d;
  }
  out->maxExtLeaf = __get_cpuid_max(0x80000000u, nullptr);
  if (out->maxExtLeaf >= 0x80000001u) {
    __cpuid(0x80000001u, a, b, c, d);
    out->ext1Edx = d;
  }
#endif
}

namespace {

// One line of a sysfs file as a number ("0x8086").
u32 ReadHex(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  char buf[32] = {};
  const bool got = std::fgets(buf, sizeof buf, f) != nullptr;
  std::fclose(f);
  return got ? (u32)std::strtoul(buf, nullptr, 0) : 0;
}

}  // namespace

void PlatSys_ReadGpuIds(PlatRendererInfo* out) {
  for (int card = 0; card < 8; ++card) {
    const std::string dev = "/sys/class/drm/card" + std::to_string(card) + "/device/";
    const u32 vendor = ReadHex(dev + "vendor");
    if (!vendor) continue;
    out->vendorId = vendor;
    out->deviceId = ReadHex(dev + "device");
    out->subsystemId = (ReadHex(dev + "subsystem_device") << 16) | ReadHex(dev + "subsystem_vendor");
    out->revision = ReadHex(dev + "revision");
    char link[256] = {};
    const std::string driver = dev + "driver";
    // realpath of the driver link: its last component names the kernel module.
    if (char* real = realpath(driver.c_str(), nullptr)) {
      const char* slash = std::strrchr(real, '/');
      std::snprintf(link, sizeof link, "%s", slash ? slash + 1 : real);
      std::free(real);
    }
    out->driverModule = link;
    return;
  }
}
