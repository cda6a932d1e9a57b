// The fixed stack: 15 items without a report, and full or empty stacks left unchanged.
#include "core/Stack.h"

#include "platform/Win32.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// push reports when _nItemCount + 1 < _nSize fails. With 15 items that is 16 < 16, so a stack of
// size 16 holds 15 items.
TEST(StackTest, HoldsFifteenItemsThenReportsAndStaysUnchanged) {
    CStack<int, 16> stack;
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(stack.push(i));
    }
    // The recorder is made only now, so it records the one failing push alone.
    ReportRecorder recorder(IDTRYAGAIN);
    EXPECT_FALSE(stack.push(99));
    ASSERT_EQ(recorder.reports().size(), 1u);
    EXPECT_TRUE(recorder.saw("Expression:\n   this->_nItemCount + 1 < _nSize\n"));
    EXPECT_TRUE(recorder.saw("Function: CStack<int,16>::push\n"));
    // The failed push left nothing behind: the count stays 15 and the top is still 14.
    EXPECT_EQ(stack.count(), 15);
    int nTop = -1;
    EXPECT_TRUE(stack._top(&nTop));
    EXPECT_EQ(nTop, 14);
}

TEST(StackTest, PopAndTopOfAnEmptyStackReport) {
    CStack<int, 16> stack;
    EXPECT_TRUE(stack.push(7));
    int nItem = 0;
    EXPECT_TRUE(stack.pop(&nItem));
    EXPECT_EQ(nItem, 7);

    ReportRecorder recorder(IDTRYAGAIN);
    nItem = 42;
    // Each empty pop and top reports once and leaves its out-parameter untouched, which the 42
    // shows.
    EXPECT_FALSE(stack.pop(&nItem));
    EXPECT_FALSE(stack._top(&nItem));
    EXPECT_EQ(nItem, 42);
    EXPECT_EQ(stack.count(), 0);
    ASSERT_EQ(recorder.reports().size(), 2u);
    EXPECT_TRUE(recorder.saw("Expression:\n   this->_nItemCount > 0\n"));
}

}  // namespace
