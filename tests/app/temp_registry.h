// The registry store of one test: a scratch folder, the store pointed at a file in it
// while the object lives (and back at the default afterwards), and that file read and
// written behind the store's back.
#pragma once
#include <string>

#include "platform/plat_test_util.h"
#include "platform/registry.h"

class TempRegistry : public ScratchDir {
 public:
  explicit TempRegistry(const std::string& relUtf8 = "registry.reg") : rel_(relUtf8), file_(Utf8(relUtf8)) {
    Plat_RegSetFilePath(file_);
  }
  ~TempRegistry() { Plat_RegSetFilePath(""); }
  // The registry file (it may not exist yet).
  const std::string& file() const { return file_; }
  void WriteFile(const std::string& text) const { Write(rel_, text); }
  std::string ReadFile() const { return Read(rel_); }

 private:
  std::string rel_, file_;
};
