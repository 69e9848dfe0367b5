// ARC archives: finding a member by name, and choosing the archive for an image name.
//
// An ARC file is a table of type records (one per extension), an entry table per type
// sorted by key ("name.ext", see Arc_CompareKeys), and the members' bytes. Lookups read
// the type records and about log2(n) entries straight from the file; nothing is cached.
//
// Every FILE handed out for an archive member is a window onto the member alone: its
// position 0 is the member's first byte, reads stop at the member's end (end of file),
// and SEEK_END is the member's end. fread, fseek, ftell and fclose work as on a file
// of the member's size, so a reader can never run into the next member. A loose file
// is handed out as an ordinary FILE. Whoever receives a FILE closes it.
//
// All names are Shift-JIS bytes. Called on the main thread; a FILE handed out may be
// read on another thread (the sound streams) by its one owner.
#pragma once
#include <cstdio>
#include <string_view>

#include "types.h"

// An open member: size and a FILE positioned at the member's first byte. size is 0 for
// a loose file (its length is what fseek SEEK_END says). file is null when nothing was
// found. The receiver closes it with Arc_CloseEntryStream or fclose.
struct ArcEntryStream {
  u32 size;
  FILE* file;
};

// Field widths of the file format.
constexpr int ARC_EXT_FIELD = 4;     // ArcTypeRecord.ext
constexpr int ARC_NAME_FIELD = 13;   // ArcEntry.name
constexpr int ARC_TYPE_RECORD_SIZE = 12;
constexpr int ARC_ENTRY_SIZE = 21;
constexpr int ARC_MAX_STEM = 12;     // characters of a member name without its extension
constexpr int ARC_MAX_EXT = 3;
// Smallest buffer Arc_SelectPlaneArchive writes into.
constexpr int ARC_PLANE_NAME_BUFFER = 16;

// Opens folder/archive, folder being InstallDir when useInstallDir is nonzero and
// InstallSrc otherwise (an empty folder is the working directory), and finds the member
// name ("stem.ext"). Returns the member's FILE with *outSize = its size, or null with
// *outSize untouched: archive missing or unreadable, no type for the extension, no
// entry, a table cut short, or a member reaching past the archive's end.
FILE* Arc_OpenEntry(const char* archive, const char* name, u32* outSize, int useInstallDir);

// The same lookup in dir/archive (dir null or empty: the working directory). With a null
// archive, name is opened as a loose file in the working directory (size 0); a loose name
// that is absolute or climbs out with ".." is refused. Fills *outStream (any previous
// handle in it is not closed) and returns outStream; on failure size 0 and no file.
ArcEntryStream* Arc_OpenEntryInDir(const char* archive, ArcEntryStream* outStream,
                                   const char* name, const char* dir);

// Closes the handle when there is one and clears the stream.
void Arc_CloseEntryStream(ArcEntryStream* stream);

// Archive (a constant string) holding the image name, for instance "bg01.kel": CHIP+.ARC
// when it (or for a .kel its .png) lies there, else CHIP.ARC or one of the LCHIP
// archives by the name's letters. Never fails; probes CHIP+.ARC in the working directory.
const char* Arc_SelectImageArchive(const char* name);

// Writes the archive for a scene-plane image into outArchive (at least
// ARC_PLANE_NAME_BUFFER bytes): CHIP+.ARC as above, else Chip_A2/A3/H2/H3.arc or
// "Chip_<first byte>.arc".
void Arc_SelectPlaneArchive(const char* name, char* outArchive);

// The two character codes (five characters each) whose .kel pictures lie in LCHIP3.ARC.
// They belong to the game's content; until set, no name matches them. Null or empty
// clears a code; a code is kept to at most 8 bytes.
void Arc_SetCharacterCodes(const char* first, const char* second);

// The order of entry keys: byte by byte with a-z upper-cased, bytes taken as signed (so
// 0x80-0xFF sort below ASCII), a string that ends first being smaller. <0, 0 or >0.
// The writer sorts with it and the lookup searches with it.
int Arc_CompareKeys(std::string_view key, std::string_view wanted);

// Finds name in the archive at archivePathSjis, a path taken as it stands (relative to
// the working directory). The lookup under Arc_OpenEntry and Arc_OpenEntryInDir.
FILE* Arc_OpenEntryAtPath(const char* archivePathSjis, const char* name, u32* outSize);
