// Tests of the calls beside the runtime's hints: those that compiled before keep their meaning.
#include <gtest/gtest.h>

#include <type_traits>

#include "core/KVT_typs.h"

namespace {

struct Shelf : KVTSet<int> {
    using KVTSet<int>::KVTSet;
};

// A set's subscript is the core's membership of a probe node, for a typed
// set, a type derived from one and a node of a type derived from the core's;
// a subscript of anything else is a hint.
TEST(KVTHintsTest, ASetsSubscriptIsTheCoresMembershipOfAProbeNode)
{
    const KVTSet<int> s{1, 2};
    const Shelf shelf{3};
    KVTSetNode<int> two(2);
    KVTSetNode<int> three(3);
    core_sn* probe = &three;

    static_assert(std::is_same<decltype(s[&two]), bool>::value);
    EXPECT_TRUE(s[&two]);
    EXPECT_FALSE(s[probe]);
    EXPECT_TRUE(shelf[probe]);
    EXPECT_FALSE(shelf[&two]);
}

// A function's name with its template argument names the runtime's one
// function, never a hint of the same name.
static_assert(std::is_same<decltype(&hd<int>), int (*)(const KVTList<int>&)>::value);
static_assert(std::is_same<decltype(&len<int>), int (*)(const KVTList<int>&)>::value);
static_assert(std::is_same<decltype(&inds<int>), KVTSet<int> (*)(const KVTList<int>&)>::value);

TEST(KVTHintsTest, AnEmptyBraceIsStillTheEmptyText)
{
    EXPECT_EQ(len({}), 0);
    EXPECT_TRUE(isin(KVT_char('b'), {std::string("abc")}));
}

} // namespace
