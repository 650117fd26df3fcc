#pragma once
// Integer scaling and the random-number generator of the class library.
#include <cstdint>

// A * B / C with a 64-bit intermediate, rounded to the nearest integer (halves away from zero);
// -1 when C is 0 or the result does not fit 32 bits.
int32_t MulDiv(int32_t A, int32_t B, int32_t C);

// One generator for the program, safe to call from any thread. It starts from a fixed seed, so
// a run that never calls Randomize repeats its numbers.
void Randomize();            // seeds from the clock
void SetRandSeed(uint32_t Seed);
int32_t Random(int32_t Range);  // 0 <= result < Range; 0 when Range <= 0
double Random();                // 0 <= result < 1
