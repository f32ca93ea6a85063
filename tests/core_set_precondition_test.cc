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

// A set of 0 to 99, indexed, whose chain `edit` changes by hand without
// announcing it; then look-ups and insertions of present elements, as many as
// it takes a check spread over the operations to notice the edit.
void edit_unannounced(void (*edit)(KVTSet<int>&))
{
    KVTSet<int> s;
    for (int i = 0; i < 100; ++i) {
        s.insert(i);
    }
    static_cast<void>(s.contains(5));
    edit(s);
    for (int i = 0; i < 1000000; ++i) {
        static_cast<void>(s.contains(i % 300));
        s.insert(i % 100);
    }
}

TEST(SetPreconditionDeathTest, AnUnannouncedHandEditStops)
{
    expect_each_stops_with_its_message({
        {"an element changed in place",
            [] {
                edit_unannounced(
                    [](KVTSet<int>& s) { static_cast<KVTSetNode<int>*>(s.first->next)->hd = 1000; });
            },
            "chain_changed"},
        {"a node unlinked from the middle, kept alive",
            [] {
                edit_unannounced([](KVTSet<int>& s) {
                    static core_sn* kept = nullptr;
                    kept = s.first->next->next;
                    s.first->next->next = kept->next;
                    --s.count;
                });
            },
            "chain_changed"},
        {"a node linked first",
            [] {
                edit_unannounced([](KVTSet<int>& s) {
                    core_sn* n = new KVTSetNode<int>(500);
                    n->next = s.first;
                    s.first = n;
                    ++s.count;
                });
            },
            "chain_changed"},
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
