#pragma once
// Uniform random generators on (0, 1).
//
// uniformRandom: the generator of the sampling designs, a combined multiplicative congruential
// generator (moduli 2147483563 and 2147483399) with a 32-entry shuffle table. The caller owns one
// int of state per stream; a state <= 0 restarts the generator from the seed -state. The second
// component, the shuffle table and the last output are shared by every stream of the process, so
// restarting one stream changes the continuation of all others.
//
// quickRandom: a small process-wide multiplicative generator for numbers that only need to be
// arbitrary (trial values for expression checks, random choices in the windows). It runs one
// sequence from start-up to exit.
//
// Both keep process-wide state without locking: use them from one thread only.

namespace pyxtar {

// Next value of the stream whose state the caller keeps. Begin a stream with state = -seed
// (seeds 0 and 1 give the same stream) and pass the same variable on every later call.
double uniformRandom(int& state);

// The next `count` values of the stream, exactly as `count` calls of uniformRandom would give
// them, in one loop.
void uniformRandomFill(int& state, double* values, int count);

// Next value of the process-wide quick generator, a multiple of 2^-31 in (0, 1).
double quickRandom();

// For tests only: put the shared state of uniformRandom (second component 123456789, table and
// last output 0) and the quick generator (5648423) back to their start-up values. The program
// itself never calls these.
void resetUniformRandomForTesting();
void resetQuickRandomForTesting();

}  // namespace pyxtar
