// The registry store: what stands in for the Windows registry. Keys and their values
// (binary, string, double word, and any other type kept as raw bytes) live in one text
// file in the "REGEDIT4" .reg format, by default $XDG_CONFIG_HOME/tamberly/registry.reg
// (~/.config when the variable is unset); ENGINE_REGISTRY_FILE or Plat_RegSetFilePath
// name another file.
//
// The file is read whole when the first key is opened and written whole (atomically)
// when the last open key is closed after a change. Everything the engine does not touch
// is written back as it was read: other keys, other values, comments, even lines that
// could not be understood. A file that is not a REGEDIT4 file is never overwritten.
//
// Key paths are taken below HKEY_CURRENT_USER and, like value names, compared without
// regard to ASCII case. Names and string values cross this interface as Shift-JIS; the
// file holds them as UTF-8.
#pragma once
#include <string>
#include <vector>

#include "types.h"

// Value types, numbered as Windows numbers them (the .reg file's hex(N) types).
constexpr u32 PLAT_REG_NONE = 0;
constexpr u32 PLAT_REG_SZ = 1;
constexpr u32 PLAT_REG_EXPAND_SZ = 2;
constexpr u32 PLAT_REG_BINARY = 3;
constexpr u32 PLAT_REG_DWORD = 4;
constexpr u32 PLAT_REG_MULTI_SZ = 7;

// An open key; 0 is no key.
typedef u32 PlatRegKey;

// ---- where the store lives ----------------------------------------------------------
// A UTF-8 path that takes precedence over the environment; "" returns to the default.
void Plat_RegSetFilePath(const std::string& pathUtf8);
// The file in use: the path set above, else ENGINE_REGISTRY_FILE, else
// $XDG_CONFIG_HOME/tamberly/registry.reg (an unset or relative XDG_CONFIG_HOME means
// $HOME/.config).
std::string Plat_RegFilePath();

// ---- keys and values ----------------------------------------------------------------
// Opens an existing key (RegOpenKeyEx). A key that exists only as the parent of other
// keys opens too. 1 opened; 0 no such key; -1 the store file cannot be read or is not a
// REGEDIT4 file (stderr says which).
int Plat_RegOpenKey(const char* subPathSjis, PlatRegKey* out);
// Opens a key, creating it when it does not exist (RegCreateKeyEx). 1 opened, 0 failed
// (the store file is unreadable).
int Plat_RegCreateKey(const char* subPathSjis, PlatRegKey* out);
// Reads a value (RegQueryValueEx). *size is the capacity of data on entry and the size
// of the value on return. 1 read (data may be null to ask for the size only); 0 no such
// value; -1 data is too small (nothing copied, *size = the size needed). type may be null.
int Plat_RegQueryValue(PlatRegKey key, const char* nameSjis, u32* type, void* data, u32* size);
// Sets a value (RegSetValueEx); string data are Shift-JIS bytes, normally with their zero
// byte. 1 set, 0 not an open key.
int Plat_RegSetValue(PlatRegKey key, const char* nameSjis, u32 type, const void* data, u32 size);
// Removes a value; 1 removed, 0 there was none.
int Plat_RegDeleteValue(PlatRegKey key, const char* nameSjis);
// Closes a key (RegCloseKey). Closing the last open key writes the store when it
// changed: 1, or 0 when that write failed (the old file is then left as it was).
int Plat_RegCloseKey(PlatRegKey key);

// ---- the file format (pure; for the store and for tests) ----------------------------
// One line of a key's section: a value, or any other line kept as it was.
struct PlatRegEntry {
  bool isValue = false;
  std::string name;      // UTF-8, as in the file ("" for the default value "@")
  u32 type = PLAT_REG_NONE;
  std::vector<u8> data;  // REG_SZ: Shift-JIS bytes with the zero byte
  std::string text;      // the entry's lines as read (joined with '\n'); "" once changed
};
struct PlatRegSection {
  std::string name;  // UTF-8, between the brackets, e.g. HKEY_CURRENT_USER\software\x
  std::vector<PlatRegEntry> entries;
};
struct PlatRegDocument {
  std::vector<std::string> preamble;  // lines between the header and the first section
  std::vector<PlatRegSection> sections;
};
// Parses a whole file. 1, or 0 when it does not begin with the REGEDIT4 header.
// Sections named twice are merged; a value named twice in a section keeps the last one.
int Plat_RegParse(const char* text, size_t size, PlatRegDocument* out);
// The file text of a document: unchanged entries as they were read, changed ones in the
// form regedit writes (strings as "text", double words as dword:, the rest as hex).
std::string Plat_RegFormat(const PlatRegDocument& doc);
