// Free dynamic memory as the program's own allocations see it: a fixed figure
// minus the bytes held through the global allocation functions. Libraries
// that allocate with malloc (the window system) are not counted, so the
// end-of-run comparison shows exactly the blocks the program forgot. The
// counting operator new (platform/CountingAllocator.cpp) is linked into the
// two programs only, and not into sanitizer builds, whose own allocator
// checks what it would hide; elsewhere the figure stays put.
#pragma once

#include <cstdint>

std::int32_t FreeDynamicMemory();
// Bytes currently held through operator new.
std::int64_t HeldDynamicMemory();
// The counting allocator's notes of each block it hands out and takes back.
void NoteTaken(void* block);
void NoteGiven(void* block);

// Allocations made while one of these lives are not counted: the record of a
// scripted session grows outside the program's own memory.
class UncountedAllocations {
public:
    UncountedAllocations();
    ~UncountedAllocations();
    UncountedAllocations(const UncountedAllocations&) = delete;
    UncountedAllocations& operator=(const UncountedAllocations&) = delete;
};
