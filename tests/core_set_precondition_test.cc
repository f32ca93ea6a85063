// Death tests of the set core's preconditions, which debug builds check with assertions naming the broken
// one.
#include <gtest/gtest.h>

#include "broken_preconditions.h"
#include "core/KVT_comp.h"
#include "core/KVT_set.h"

namespace {

#ifndef NDEBUG

// Gives `s` the elements 2 and 1 (enumerated in that order).
void fill(KVTSet<int>& s)
{
    s.insert(1);
    s.insert(2);
}

TEST(SetPreconditionDeathTest, EachBrokenPreconditionStopsWithItsMessage)
{
    expect_each_stops_with_its_message({
        {"== with null", [] { (void)(KVTSet<int>() == static_cast<core_set*>(nullptr)); },
            "set comparison with a null set"},
        {"!= with null", [] { (void)(KVTSet<int>() != static_cast<core_set*>(nullptr)); },
            "set comparison with a null set"},
        {"<= with null", [] { (void)(KVTSet<int>() <= static_cast<core_set*>(nullptr)); },
            "set comparison with a null set"},
        {"< with null", [] { (void)(KVTSet<int>() < static_cast<core_set*>(nullptr)); },
            "set comparison with a null set"},
        {"* with null",
            [] {
                KVTSet<int> s;
                fill(s);
                delete (s * static_cast<core_set*>(nullptr));
            },
            "set algebra with a null set"},
        {"+ with null", [] { delete (KVTSet<int>() + static_cast<core_set*>(nullptr)); },
            "set algebra with a null set"},
        {"% with null", [] { delete (KVTSet<int>() % static_cast<core_set*>(nullptr)); },
            "set algebra with a null set"},
        {"assign to null",
            [] {
                KVTSet<int> s;
                s.assign(nullptr, &s);
            },
            "assign needs two sets"},
        {"assign from null",
            [] {
                KVTSet<int> s;
                s.assign(&s, nullptr);
            },
            "assign needs two sets"},
        {"remove_first on an empty set", [] { KVTSet<int>().remove_first(); },
            "remove_first on an empty set"},
        {"remove_next of the last node",
            [] {
                KVTSet<int> s;
                fill(s);
                s.remove_next(s.first->next);
            },
            "remove_next needs a node with a successor"},
        {"remove_next of no node", [] { KVTSet<int>().remove_next(nullptr); },
            "remove_next needs a node with a successor"},
        // The literals pick the core's pointer forms: the typed forms would need
        // a conversion from nullptr or 0 to a set, and there is none.
        {"typed set == nullptr", [] { (void)(KVTSet<int>() == nullptr); }, "set comparison with a null set"},
        {"typed set != nullptr", [] { (void)(KVTSet<int>() != nullptr); }, "set comparison with a null set"},
        // NOLINTNEXTLINE(modernize-use-nullptr): the literal 0 is the case
        {"typed set == 0", [] { (void)(KVTSet<int>() == 0); }, "set comparison with a null set"},
        // NOLINTNEXTLINE(modernize-use-nullptr)
        {"typed set + 0", [] { delete (KVTSet<int>() + 0); }, "set algebra with a null set"},
        {"insert of no node",
            [] {
                core_set s;
                s.insert(nullptr);
            },
            "insert needs a node"},
        {"membership of no node", [] { (void)KVTSet<int>()[nullptr]; }, "membership needs a probe node"},
        // NOLINTNEXTLINE(modernize-use-nullptr)
        {"membership of 0", [] { (void)KVTSet<KVT_char>{'a'}[0]; }, "membership needs a probe node"},
    });
}

// The same operations with their preconditions met do not stop.
TEST(SetPreconditions, OperationsWithTheirPreconditionsMetGoOn)
{
    KVTSet<int> s;
    fill(s);
    KVTSet<int> t(s);
    EXPECT_TRUE(s == &t);
    EXPECT_FALSE(s < &t);
    delete (s + &t);
    s.assign(&t, &s);
    s.remove_next(s.first);
    s.remove_first();
    EXPECT_EQ(s.count, 0);
}

#else

TEST(SetPreconditionDeathTest, EachBrokenPreconditionStopsWithItsMessage)
{
    GTEST_SKIP() << "assertions are compiled out (NDEBUG)";
}

#endif

} // namespace
