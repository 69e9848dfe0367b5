/*
 * Runs the boundary script in a shell and judges it by its exit code and printed lines. The first
 * test builds a small scratch tree, expects 0 while headers stay where they belong, then adds
 * offending files to the same tree and expects 1 with each place named. The second runs the script
 * on the engine's own sources.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "plat_test_util.h"

namespace {

// Runs tools/check-boundary.sh on a tree; returns its exit code and what it printed.
int RunCheck(const std::string& root, std::string* out) {
  // Only standard output is read; error messages are dropped.
  std::string cmd = "bash '" ENGINE_SOURCE_DIR "/tools/check-boundary.sh' '" + root + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  out->clear();
  while (std::fgets(buf, sizeof buf, p)) *out += buf;
  int status = pclose(p);
  // A script ended by a signal gives -1, which matches neither expected code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlatBoundary, FlagsSystemHeadersOutsideTheirFolder) {
  ScratchDir t;
  // Allowed where they belong; a comment and a build tree do not count.
  t.Write("platform/sdl/a.cpp", "#include <SDL.h>\n#include <ft2build.h>\n#include <alsa/asoundlib.h>\n");
  t.Write("data/png_read.cpp", "#include <png.h>\n");
  t.Write("gfx/effects.cpp", "#include <opencv2/imgproc.hpp>\n");
  t.Write("app/ok.cpp", "// #include <SDL.h>\n#include \"platform/plat.h\"\n");
  // The cache file is what marks the folder as a build tree.
  t.Write("build-x/CMakeCache.txt", "");
  t.Write("build-x/gen.cpp", "#include <SDL.h>\n");
  std::string out;
  EXPECT_EQ(RunCheck(t.path(), &out), 0) << out;

  // Odd spacing and quotes instead of angle brackets must still be recognised.
  t.Write("app/window.cpp", "  #  include \"SDL2/SDL_events.h\"\n");
  t.Write("text/font.h", "#include FT_FREETYPE_H\n#include <fontconfig/fontconfig.h>\n");
  t.Write("audio/movie.cpp", "#include <libavformat/avformat.h>\n#include <libswresample/swresample.h>\n");
  t.Write("audio/stream.cpp", "#include <vorbis/vorbisfile.h>\n#include <ogg/ogg.h>\n");
  t.Write("tools/headless-run/png.cpp", "#include <png.h>\n");
  t.Write("data/resize.cpp", "#include <opencv2/core.hpp>\n");
  EXPECT_EQ(RunCheck(t.path(), &out), 1);
  for (const char* where : {"app/window.cpp:1:", "text/font.h:1:", "text/font.h:2:", "audio/movie.cpp:1:",
                            "audio/movie.cpp:2:", "audio/stream.cpp:1:", "audio/stream.cpp:2:",
                            "tools/headless-run/png.cpp:1:", "data/resize.cpp:1:"})
    EXPECT_NE(out.find(where), std::string::npos) << where << "\n" << out;
  EXPECT_EQ(out.find("\nplatform/"), std::string::npos);
  // The search above needs a newline before the path, so the very start of the output is checked
  // separately.
  EXPECT_NE(out.rfind("platform/", 0), 0u);
  EXPECT_EQ(out.find("build-x"), std::string::npos);
  EXPECT_EQ(out.find("app/ok.cpp"), std::string::npos);
}

TEST(PlatBoundary, TheEngineKeepsIt) {
  std::string out;
  EXPECT_EQ(RunCheck(ENGINE_SOURCE_DIR, &out), 0) << out;
}

}  // namespace
