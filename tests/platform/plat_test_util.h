// Helpers for the platform tests: a scratch folder addressed by absolute paths, and
// draining the message queue.
#pragma once
#include <string>
#include <vector>

#include "platform/plat.h"

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::string& path() const { return path_; }
  // Absolute path of a name inside, in UTF-8 and as the engine spells it (Shift-JIS).
  std::string Utf8(const std::string& relUtf8) const { return path_ + "/" + relUtf8; }
  std::string Sjis(const std::string& relUtf8) const { return Plat_Utf8ToSjis(Utf8(relUtf8)); }
  // Makes the folders on the way and writes the file behind the engine's back.
  void Write(const std::string& relUtf8, const std::string& content) const;
  std::string Read(const std::string& relUtf8) const;
  // The names in a folder, sorted.
  std::vector<std::string> List(const std::string& relUtf8 = "") const;

 private:
  std::string path_;
};

std::vector<PlatMsg> DrainMessages();
std::vector<u32> Kinds(const std::vector<PlatMsg>& msgs);
