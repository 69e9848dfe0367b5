// Small services used across the program: resource strings, the one message-box routine,
// and the game's random numbers.
#pragma once
#include <cstdarg>

#include "platform/plat.h"
#include "types.h"

constexpr int RESOURCE_STRING_COUNT = 17;
constexpr int RESOURCE_STRING_SIZE = 8192;
constexpr int MESSAGE_BOX_BUFFER = 256;

// Shift-JIS text of resource string id 1..17; "" for other ids.
const char* Sys_LoadString(int id);
// Formats (printf rules) into the 256-byte box buffer, cut on a character boundary so that
// "\r\n" still fits, and shows the box. owner is ignored: there is one window.
int Sys_MessageBoxF(u32 owner, u32 flags, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int Sys_MessageBoxV(u32 owner, u32 flags, const char* caption, const char* format, va_list ap);
// The bounded text the box would show (for tests and the runner).
void Sys_FormatBoxText(char out[MESSAGE_BOX_BUFFER], const char* format, va_list ap);

constexpr int SAVE_FOLDER_SIZE = 260;
extern char g_SaveFolder[SAVE_FOLDER_SIZE];  // Shift-JIS; where saves and the system save live
extern char g_SaveTag[256];                  // the extension of save files
// Sets and creates the save folder: $XDG_DATA_HOME (or ~/.local/share) + brand + title;
// when that cannot be made or its path does not fit the 260 bytes, $HOME + brand + title;
// when neither can be used, the folder stays empty (saves then fail as unwritable).
void Sys_InitSaveFolder();

// ---- probes ------------------------------------------------------------------------------
// The platform id reported by the DirectX probe: 2, the NT family, here.
extern u32 g_PlatformId;
// The display and input interfaces the engine needs are always there (0x800, version 8);
// platform id 2 and the kernel's version.
void Sys_ProbeDirectXVersion(u32* version, u32* platformId, u32* major, u32* minor);
// The dialog toolkit's version as (major << 16) | minor, 0 when unknown.
u32 Sys_GetComctl32Version();

struct SysCpuFeatures {
  char vendor[13];
  u32 fpu, mmx, amd3dNow, amd3dNowExt, sse, sse2;
};
SysCpuFeatures* Sys_ProbeCpuFeatures(SysCpuFeatures* out);
// The same from a given CPUID answer (the probe's rules, for any processor).
void Sys_CpuFeaturesFrom(const PlatCpuId& id, SysCpuFeatures* out);
int Sys_HasCpuid();
int Sys_GetCpuVendor(char* out);  // 13 bytes; 1, or 0 without CPUID or without out
int Sys_Has3DNow();
int Sys_Has3DNowExt();
int Sys_HasSse();
int Sys_HasSse2();
int Sys_GetSimdFlags();  // bit 0 MMX, bit 1 SSE

// A heap block of size + 15 bytes and its first 16-byte boundary; all zero on failure.
// The caller frees raw.
struct AlignedBuffer {
  u32 size;
  void* raw;
  void* aligned;
};
AlignedBuffer* Sys_AllocAligned16(AlignedBuffer* out, u32 size);
// *aligned = *raw moved up to the next multiple of 8 (unchanged when it is one); 1.
int Sys_AlignPointer8(void** raw, void** aligned);

// Writes the device report "info.txt" into the working directory from what the renderer
// reports (before a fatal failure of the effect layer). Nothing when it cannot be written.
void Sys_WriteDeviceInfo();

// The classic C library generator, so that every draw modulo n has the original's range.
void Sys_Srand(u32 seed);
int Sys_Rand();  // 0..32767
