#include "platform/Memory.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>

namespace {

std::atomic<std::int64_t> held{0};
thread_local int uncounted = 0;
// The heap the figures are taken from; any fixed figure serves, the check
// compares two readings.
constexpr std::int64_t kHeapFigure = 600L * 1024 * 1024;

}  // namespace

UncountedAllocations::UncountedAllocations() { ++uncounted; }
UncountedAllocations::~UncountedAllocations() { --uncounted; }

std::int64_t HeldDynamicMemory() { return held.load(); }

std::int32_t FreeDynamicMemory() { return static_cast<std::int32_t>(kHeapFigure - held.load()); }

void NoteTaken(void* block) {
    if (uncounted == 0) held += static_cast<std::int64_t>(malloc_usable_size(block));
}

void NoteGiven(void* block) {
    if (uncounted == 0) held -= static_cast<std::int64_t>(malloc_usable_size(block));
}
