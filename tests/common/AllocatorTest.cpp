// The programs' counting allocator, in a test program of its own that links it
// as the programs do.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Memory.h"

namespace {

TEST(CountingAllocator, TheProgramsOwnAllocationsAreCounted) {
    const std::int32_t before = FreeDynamicMemory();
    auto block = std::make_unique<std::vector<int>>(1000);
    EXPECT_LE(FreeDynamicMemory(), before - 4000);
    block.reset();
    EXPECT_EQ(FreeDynamicMemory(), before);
}

TEST(CountingAllocator, WhatIsTakenOutsideTheProgramIsNotCounted) {
    const std::int32_t before = FreeDynamicMemory();
    std::unique_ptr<std::vector<int>> block;
    {
        UncountedAllocations outside;
        block = std::make_unique<std::vector<int>>(1000);
    }
    EXPECT_EQ(FreeDynamicMemory(), before);
    {
        UncountedAllocations outside;
        block.reset();
    }
    EXPECT_EQ(FreeDynamicMemory(), before);
}

}  // namespace
