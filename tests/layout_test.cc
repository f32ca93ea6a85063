// Tests of the node layout: on x86-64 a list or set node holding an element of 4 bytes or less takes 24
// bytes.
#include <gtest/gtest.h>

#include <cstddef>

#include "core/KVT_list.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"

namespace {

// The address of the table of virtual functions, `next`, then the count and the
// element share the last 8 bytes: a node is as big as a plain counted cell of
// three 8-byte words.
TEST(NodeLayout, SmallElementsFitInThreeWordsOnX86_64)
{
#if defined(__x86_64__)
    EXPECT_EQ(sizeof(KVTListNode<int>), std::size_t{24});
    EXPECT_EQ(sizeof(KVTListNode<KVT_char>), std::size_t{24});
    EXPECT_EQ(sizeof(KVTSetNode<int>), std::size_t{24});
#else
    GTEST_SKIP() << "the sizes are stated for x86-64";
#endif
}

} // namespace
