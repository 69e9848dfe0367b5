// Shared helpers for tests: a clean engine state on the headless back-end, temporary game
// folders, and scripts written from raw command bytes.
#pragma once
#include <string>
#include <vector>

#include "types.h"

// Zeroes the process-wide state blocks the tests touch and starts the headless back-end.
void Test_ResetEngine();

// A fresh temporary folder, made the working directory (the install folder) until the
// object dies.
class TempGameDir {
 public:
  TempGameDir();
  ~TempGameDir();
  const std::string& path() const { return path_; }
  void WriteFile(const std::string& name, const std::vector<u8>& bytes) const;
  // Writes NAME.kes from a plain body.
  void WriteScript(const std::string& name, const std::vector<u8>& body) const;

 private:
  std::string path_;
  std::string oldCwd_;
};

// Little-endian byte builders for command bodies.
struct Bytes {
  std::vector<u8> b;
  Bytes& u8_(u32 v) { b.push_back((u8)v); return *this; }
  Bytes& u16_(u32 v) { u8_(v & 0xFF); return u8_((v >> 8) & 0xFF); }
  Bytes& u32_(u32 v) { u16_(v & 0xFFFF); return u16_(v >> 16); }
  Bytes& str(const std::string& s) { for (char c : s) b.push_back((u8)c); b.push_back(0); return *this; }
  u32 size() const { return (u32)b.size(); }
  // Commands used across tests.
  Bytes& Var(u8 op, i16 var, u16 operand, u8 fromVar = 0) { return u8_(0x03).u8_(op).u16_((u16)var).u8_(fromVar).u16_(operand).u8_(0); }
  Bytes& If(u8 kind, i16 var, i16 operand, u32 skip) { return u8_(0x01).u8_(kind).u16_((u16)var).u16_((u16)operand).u32_(skip).u8_(0); }
  Bytes& Jump(u32 offset) { return u8_(0x06).u32_(offset); }
  Bytes& End() { return u8_(0xFF); }
};

// Writes CHIP.ARC into dir with the system images every game holds (the weather sprites,
// the rule mask, the click-wait icon, the chat pictures, the "new" badge), taken from the
// built demo game: start-up refuses a game without them.
void Test_AddSystemImages(const std::string& dirUtf8);
// Their member names.
const std::vector<std::string>& Test_SystemImageNames();

// Writes the settings key for a game in dir (first-run player values, the install
// folders), as install-game does, into the test process's private registry file.
void Test_InstallGame(const std::string& dirUtf8);

// The recorded message boxes as "CAPTION: TEXT" in UTF-8, trailing line break dropped.
std::vector<std::string> Test_Boxes();

// The file-open seam: the test binary is linked with open() wrapped, so that opening one
// native path fails with err (an I/O error, say) as a damaged disk would make it fail.
// An empty path ends it.
void Test_FailOpen(const std::string& nativePath, int err);
