#pragma once
// Zero-filled memory for large arrays (value lists of millions of points, the sample
// store). Big blocks come straight from the system aligned to 2 MB and are offered huge
// pages, so that filling them costs a few hundred page faults instead of tens of thousands.
#include <cstddef>

void* AllocateLargeBlock(size_t Bytes);  // throws std::bad_alloc
void FreeLargeBlock(void* Block, size_t Bytes);

// Makes Bytes at Block resident and writable ahead of use (zeroing happens now, on the
// calling thread). Older systems ignore the request.
void PrefaultBlock(void* Block, size_t Bytes);
