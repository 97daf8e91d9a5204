#pragma once

// The popcnt instruction is not in the baseline x86-64 target, where
// std::popcount is a library call per word: functions that count bits in a
// loop are built twice and the loader picks the variant the processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define MARKWISE_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define MARKWISE_POPCOUNT_CLONES
#endif
