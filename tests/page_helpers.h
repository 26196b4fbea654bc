// page_helpers.h — drawing-test fixture that starts each test on a cleared, unclipped page 1, and readers of that page.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "graphics.h"

struct PageTest : testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(AllocBufSpace(), 1);
        ResetClipRect();
        SetVideoPage(1);
        ClearScreen();
    }
    static int At(int x, int y) { return VBufferPage[y * 320 + x]; }
    // Pixels of the page that hold a non-zero index.
    static int Count()
    {
        int n = 0;
        for (int i = 0; i < 64000; ++i)
            n += VBufferPage[i] != 0;
        return n;
    }
    static std::vector<uint8_t> Snapshot() { return {VBufferPage, VBufferPage + 64000}; }
    // Set columns of row y as [first, last], {-1, -1} when empty; checks the run has no gaps.
    static std::pair<int, int> RowRun(int y)
    {
        int first = -1, last = -1, n = 0;
        for (int x = 0; x < 320; ++x)
            if (At(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                ++n;
            }
        EXPECT_TRUE(first < 0 || n == last - first + 1) << "gap in row " << y;
        return {first, last};
    }
};
