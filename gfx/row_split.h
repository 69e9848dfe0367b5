// Large pixel loops split by rows over a pool of worker threads. Each part writes
// only its own rows, so the bytes are the same whatever the number of threads.
#pragma once
#include <functional>

#include "types.h"

// Below this many pixels a loop runs on the calling thread: handing it out costs more.
constexpr i64 ROW_SPLIT_PIXELS = 64 * 1024;

// Runs body(first, end) over [0, rows) in parts, over the pool when the loop covers at
// least ROW_SPLIT_PIXELS pixels.
void Gfx_ForRows(i64 rows, i64 pixels, const std::function<void(i64, i64)>& body);

// The number of threads the pool runs (the calling thread counts); 0 or less is the
// default: the processor count, at most ROW_SPLIT_MAX_THREADS. Zooms of every layer at once
// keep gaining up to about twelve; beyond that a frame gains little and the sound, stream
// and movie threads would have to wait for processors.
constexpr int ROW_SPLIT_MAX_THREADS = 12;
void Gfx_SetWorkerThreads(int n);
