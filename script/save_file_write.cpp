/*
 * Builds the complete new file beside the target under a temporary name, then swaps it in with one
 * rename.
 */
#include "script/save_file_write.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/plat.h"

int Save_WriteFileReplacing(const char* pathSjis, const u8* data, size_t size) {
  // An existing file is replaced under the spelling it has on disk.
  std::string target = Plat_FindPathUtf8(pathSjis);
  if (target.empty()) target = Plat_NewPathUtf8(pathSjis);
  if (target.empty()) return 0;
  const std::string tmp = target + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return 0;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = ok && std::fflush(f) == 0;
  ok = ok && fsync(fileno(f)) == 0;
  // Close even after an earlier failure, so the handle is released; a late write error can still
  // surface here and stop the rename.
  ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  Plat_InvalidateFileCache();
  return ok ? 1 : 0;
}
