// Building and listing ARC archives (the arc-pack tool, the demo builder and tests).
//
// The writer lays an archive out as: type count, type records, each type's entry table,
// then the members in table order. Types are grouped by extension without regard to
// case (the reader takes only the first record that matches), and entries are sorted by
// Arc_CompareKeys, which the reader's binary search depends on.
//
// Member names are Shift-JIS "stem.ext": a stem of 1..12 bytes and an extension of 1..3
// bytes after the first dot. Paths in this file are native file-system paths (UTF-8, as
// on a command line), not engine paths. Error messages are UTF-8.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "types.h"

struct ArcWriterMember {
  std::string name;        // "stem.ext", Shift-JIS
  std::vector<u8> data;    // the bytes, when sourcePath is empty
  std::string sourcePath;  // else a native path whose bytes are copied when writing
};

struct ArcIndexEntry {
  std::string name;  // "stem.ext" as stored, Shift-JIS
  u32 size;
  u32 offset;
};

// 1 when name can be a member name; else 0 with a message naming the fault.
int ArcWriter_CheckName(const std::string& name, std::string* error);

// The whole archive in memory. 1, or 0 with a message (bad or duplicate name, a source
// that cannot be read, an archive over 4 GiB).
int ArcWriter_BuildBytes(const std::vector<ArcWriterMember>& members, std::vector<u8>* out,
                         std::string* error);

// Writes the archive to a temporary file beside outPath, then renames it over outPath,
// so a failed write leaves any old archive as it was. 1, or 0 with a message.
int ArcWriter_WriteFile(const std::string& outPath, const std::vector<ArcWriterMember>& members,
                        std::string* error);

// Every member of an open archive, in file order (type by type, each table in order).
// Checks each table and member against the file's length. 1, or 0 with a message.
int ArcWriter_ReadIndex(FILE* archive, std::vector<ArcIndexEntry>* out, std::string* error);
