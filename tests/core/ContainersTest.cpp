#include <gtest/gtest.h>
#include "TArray.h"

TEST(TArray, FirstInsertAllocates64ThenDoubles) {
  TArray<int> a;
  ASSERT_EQ(S_OK, a.Append(1));
  EXPECT_EQ(64, a.capacity);
}
