// The state of one game, back to what a new game starts from.
//
// Everything a game save holds and everything a running game changes (the script and its
// call stack, variables 0..999, timers and modes, the transition, layers, planes, motion,
// the message, its window and glyph list, choices, the history, sounds of the game, the
// last voice and the voice lines, the interface services and the screens not built yet)
// is wiped here, in one fixed order; Game_StateRecords lists the records it covers. Start-up, the return to the
// title, loading a save, the tests and the fuzz targets all go through this one function;
// a subsystem that adds game state adds its reset here.
//
// Not touched: what lives for the process (settings, surface slots and their pictures,
// caches, devices) and the persistent data of the system save (Save_ClearSystemData).
#pragma once
#include <cstddef>
#include <span>

void Game_ResetState();

// One record of the game state: what Game_ResetState puts back, named for the reports of
// the reset test. A subsystem that adds game state adds its records here, beside its reset.
struct GameStateRecord {
  const char* name;
  const void* data;
  size_t size;
  // For a long-lived object made at start-up: the pointer that holds it. Its first `size`
  // bytes are the game's state (data is then null); the pointer itself is not, since a
  // new start may place the object elsewhere.
  const void* const* object = nullptr;

  // The record's bytes now; null when its object does not exist.
  const void* Bytes() const { return object ? *object : data; }
};
// Every record the reset covers, in the order of the reset.
std::span<const GameStateRecord> Game_StateRecords();
