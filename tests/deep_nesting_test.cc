// Tests of values nested to any depth: release on a small stack, release order, no allocation, linear text
// forms, and the depth each operation reaches on an 8 MiB stack in optimised builds.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KVT_hash.h"
#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_ops.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counting_heap.h"
#include "small_stack.h"
#include "tree.h"

namespace {

// A record holding a list of such records.
const char* KVT_mk_Node_fun() { return "mk_Node"; }
struct Node : KVTProduct3<int, KVTList<Node>, KVT_string, KVT_mk_Node_fun> {
    static inline long live = 0;

    Node() { ++live; }
    Node(const Node& o) : KVTProduct3(o) { ++live; }
    Node& operator=(const Node&) = default;
    ~Node() { --live; }
};

// A set holding shelves, each a list of such sets. (A shelf declares its copy
// and so has no move: a set node of a movable class type draws clang-tidy's
// advice to take its element by value.)
struct Bag;
struct Shelf {
    KVTList<Bag> bags;
    Shelf() = default;
    explicit Shelf(KVTList<Bag> b) : bags(std::move(b)) {}
    Shelf(const Shelf&) = default;
    Shelf& operator=(const Shelf&) = default;
    ~Shelf() = default;
    bool operator==(const Shelf& o) const { return bags == o.bags; }
};

struct Bag {
    KVTSet<Shelf> parts;
    static inline long live = 0;

    Bag() { ++live; }
    Bag(const Bag& o) : parts(o.parts) { ++live; }
    Bag& operator=(const Bag&) = default;
    ~Bag() { --live; }
    bool operator==(const Bag& o) const { return parts == o.parts; }
};

std::string KVT_to_string(const Bag& b) { return KVT_to_string(b.parts); }
std::string KVT_to_string(const Shelf& s) { return KVT_to_string(s.bags); }

constexpr int deep = 1000000;
// Each value is nested `deep` levels, built level by level, then released on
// the small stack; every instance must be gone and every block returned. Sets
// and maps nested so are released in the keyed container tests.
TEST(ListDeepRelease, ListsAndRecordsNestedAMillionDeepAreReleasedOnASmallStack)
{
    const long blocks = heap::balance();
    {
        Tree t;
        for (int i = 0; i < deep; ++i) {
            const Tree u(i, KVTList<Tree>(t, KVTList<Tree>()));
            t = u;
        }
        EXPECT_EQ(Tree::live, deep + 1);
        on_small_stack([&t] { t.kids = KVTList<Tree>(); });
        EXPECT_EQ(Tree::live, 1);
    }
    {
        Node n;
        for (int i = 0; i < deep; ++i) {
            Node m;
            m.KVT_f1 = i;
            m.KVT_f2 = KVTList<Node>(n, KVTList<Node>());
            n = m;
        }
        on_small_stack([&n] { n.KVT_f2 = KVTList<Node>(); });
        EXPECT_EQ(Node::live, 1);
    }
    EXPECT_EQ(heap::balance(), blocks);
}

// Release asks for no storage, so running out of memory cannot stop it half
// way: with every allocation set to fail, a flat and a nested release succeed.
TEST(ListDeepRelease, AsksForNoStorage)
{
    KVTList<int> flat;
    for (int i = 0; i < 1000; ++i) {
        flat = KVTList<int>(i, flat);
    }
    Tree t;
    for (int i = 0; i < 1000; ++i) {
        const Tree u(i, KVTList<Tree>(t, KVTList<Tree>(t, KVTList<Tree>())));
        t = u;
    }
    const long allocations = heap::allocations;
    heap::seen = 0;
    heap::fail_at = 1;
    flat = KVTList<int>();
    t.kids = KVTList<Tree>();
    heap::fail_at = 0;
    EXPECT_EQ(heap::seen, 0);
    EXPECT_EQ(heap::allocations, allocations);
    EXPECT_EQ(Tree::live, 1);
}

// The labels of the trees destroyed when `l`, the only holder of its nodes, is emptied.
std::vector<int> release_order(KVTList<Tree>&& l)
{
    std::vector<int> order;
    order.reserve(64);
    Tree::log = &order;
    l = KVTList<Tree>();
    Tree::log = nullptr;
    return order;
}

KVTList<Tree> list_of(std::vector<Tree> ts)
{
    KVTList<Tree> l;
    for (auto t = ts.rbegin(); t != ts.rend(); ++t) {
        l = KVTList<Tree>(*t, l);
    }
    return l;
}

// A chain is released front to back; lists released by its elements wait until
// it is done, and are then released in the order their holders were destroyed,
// each front to back.
TEST(ListDeepRelease, ReleasesTheOuterChainFirstThenTheListsItsElementsHeld)
{
    EXPECT_EQ(release_order(list_of({Tree(1), Tree(2), Tree(3)})), (std::vector<int>{1, 2, 3}));
    // a1's list is still held by a1, so the copy of a1 goes but its child stays.
    const Tree a1(11, list_of({Tree(111)}));
    KVTList<Tree> l = list_of({Tree(1, list_of({a1, Tree(12)})), Tree(2, list_of({Tree(21)}))});
    EXPECT_EQ(release_order(std::move(l)), (std::vector<int>{1, 2, 11, 12, 21}));
    EXPECT_EQ(KVT_to_string(a1), "<.<..>.>");
}

// The nodes of a chain shared with a list outside stay: a nested release stops
// at the first node still held, as the outer one does.
TEST(ListDeepRelease, KeepsASharedSuffixOfANestedList)
{
    const KVTList<Tree> tail = list_of({Tree(5), Tree(6)});
    const long before = Tree::live;
    {
        KVTList<Tree> l(Tree(1, KVTList<Tree>(Tree(4), tail)), KVTList<Tree>());
        EXPECT_EQ(len(l), 1);
        EXPECT_EQ(Tree::live, before + 2);
    }
    EXPECT_EQ(Tree::live, before);
    EXPECT_EQ(len(tail), 2);
    EXPECT_EQ(KVT_to_string(tail), "<.<..>,<..>.>");
}

// An element whose destructor builds and drops lists of its own while a
// release is running: those are released too, before the release returns.
struct Busy {
    static inline long live = 0;
    Busy() { ++live; }
    Busy(const Busy&) { ++live; }
    Busy& operator=(const Busy&) = default;
    ~Busy()
    {
        KVTList<KVTList<int>> scratch;
        for (int i = 0; i < 3; ++i) {
            scratch = KVTList<KVTList<int>>(KVTList<int>(i, KVTList<int>()), scratch);
        }
        --live;
    }
    bool operator==(const Busy&) const { return true; }
};

TEST(ListDeepRelease, ReleasesListsThatDestructorsMakeDuringARelease)
{
    const long blocks = heap::balance();
    {
        KVTList<Busy> l;
        for (int i = 0; i < 10; ++i) {
            l = KVTList<Busy>(Busy(), l);
        }
    }
    EXPECT_EQ(Busy::live, 0);
    EXPECT_EQ(heap::balance(), blocks);
}

std::string nested_form(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i) {
        s += "<.";
    }
    s += "<..>";
    for (int i = 0; i < depth; ++i) {
        s += ".>";
    }
    return s;
}

TEST(NestedTextForm, IsTheSameTextAppendedInPlace)
{
    typedef KVTProduct3<int, KVTList<KVT_string>, KVTSet<int>, KVT_mk_Node_fun> Rec;
    typedef KVTProduct3<unsigned char, float, KVTList<short>, KVT_constructor_fun> Small;
    KVTSet<int> s;
    s.insert(1);
    s.insert(2);
    const KVTList<KVT_string> words(
        KVT_string("a"), KVTList<KVT_string>(KVT_string(""), KVTList<KVT_string>()));
    Bag bag;
    bag.parts.insert(Shelf());
    bag.parts.insert(Shelf(KVTList<Bag>(Bag(), KVTList<Bag>())));
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {KVT_to_string(KVTList<KVTList<int>>()), "<..>"},
        {KVT_to_string(KVTList<KVTList<int>>(KVTList<int>(3, KVTList<int>()), KVTList<KVTList<int>>())),
            "<.<.3.>.>"},
        {KVT_to_string(Rec(-4, words, s)), "mk_Node(-4,<.\"a\",\"\".>,{2,1})"},
        {KVT_to_string(KVTList<Rec>(Rec(0, KVTList<KVT_string>(), KVTSet<int>()), KVTList<Rec>())),
            "<.mk_Node(0,<..>,{}).>"},
        {KVT_to_string(bag), "{<.{}.>,<..>}"},
        {KVT_to_string(KVTList<long>(5000000000L, KVTList<long>(-1L, KVTList<long>()))), "<.5000000000,-1.>"},
        {KVT_to_string(KVTList<unsigned>(4000000000U, KVTList<unsigned>())), "<.4000000000.>"},
        {KVT_to_string(Small(65, 2.5F, KVTList<short>(-3, KVTList<short>()))), "(65,2.50000,<.-3.>)"},
        {KVT_to_string(Tree()), "<..>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
    std::string out = "x=";
    KVT_append_text(out, words);
    EXPECT_EQ(out, "x=<.\"a\",\"\".>");
}

TEST(NestedTextForm, OfATenThousandLevelTree)
{
    constexpr int depth = 10000;
    Tree t;
    for (int i = 0; i < depth; ++i) {
        const Tree u(i, KVTList<Tree>(t, KVTList<Tree>()));
        t = u;
    }
    EXPECT_EQ(KVT_to_string(t), nested_form(depth));
}

// A record derived from a record appends in place like the record itself:
// printing one nested 20,000 deep grows one string, so it asks for storage
// only as that string doubles, not once per level.
TEST(NestedTextForm, ADerivedRecordNestedDeepIsAppendedInPlace)
{
    constexpr int depth = 20000;
    Node n;
    n.KVT_f1 = 0;
    std::string expected = "mk_Node(0,<..>,\"\")";
    std::string open;
    std::string close;
    for (int i = 1; i <= depth; ++i) {
        Node m;
        m.KVT_f1 = i;
        m.KVT_f2 = KVTList<Node>(n, KVTList<Node>());
        n = m;
        open.insert(0, "mk_Node(" + std::to_string(i) + ",<.");
        close += ".>,\"\")";
    }
    expected = open + expected + close;
    std::string text;
    long allocations = 0;
    // Debug and sanitizer builds take large frames per level.
    on_stack_of(std::size_t{256} << 20, [&] {
        const long before = heap::allocations;
        text = KVT_to_string(n);
        allocations = heap::allocations - before;
    });
    EXPECT_EQ(text, expected);
    EXPECT_LT(allocations, 64);
}

} // namespace

// A module's own forms, defined as a module defines them: at global scope, for
// a typedef of a record and for a list of another record.
const char* KVT_mk_Item_fun() { return "mk_Item"; }
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Item_fun> Item;
const char* KVT_mk_Part_fun() { return "mk_Part"; }
typedef KVTProduct3<int, int, int, KVT_mk_Part_fun> Part;

namespace {
int item_forms = 0; // calls of the module's form of an Item
} // namespace

std::string KVT_to_string(const Item& i)
{
    ++item_forms;
    return "Item#" + KVT_to_string(i.KVT_f1);
}

std::string KVT_to_string(const KVTList<Part>& l) { return "parts:" + KVT_to_string(len(l)); }

namespace {

// A class derived from a record, with a form of its own.
struct Labelled : KVTProduct3<int, int, int, KVT_mk_Part_fun> {};
std::string KVT_to_string(const Labelled& l) { return "label" + ::KVT_to_string(l.KVT_f1); }

// A class derived from a record whose form is a friend defined in the class,
// found only through the class itself.
struct Badge : KVTProduct3<int, int, int, KVT_mk_Part_fun> {
    friend std::string KVT_to_string(const Badge& b) { return "badge" + ::KVT_to_string(b.KVT_f1); }
};

// Inside lists, sets and records a value takes the module's own form, exactly
// once per element, the form a direct call gives.
TEST(NestedTextForm, AModulesOwnFormIsUsedInsideOtherValues)
{
    typedef KVTProduct3<Item, KVTList<Item>, KVTSet<Item>, KVT_constructor_fun> Holder;
    const Item bolt(1, KVT_string("bolt"), 40);
    const Item nut(2, KVT_string("nut"), 120);
    const KVTList<Item> items(nut, KVTList<Item>(bolt, KVTList<Item>()));
    KVTSet<Item> set;
    set.insert(bolt);
    KVTSet<KVTList<Part>> shelves;
    shelves.insert(KVTList<Part>(Part(1, 2, 3), KVTList<Part>()));
    Labelled labelled;
    labelled.KVT_f1 = 7;
    Badge badge;
    badge.KVT_f1 = 3;
    typedef KVTProduct3<Labelled, KVTList<Labelled>, KVTList<Part>, KVT_constructor_fun> Mixed;
    std::string appended;
    KVT_append_text(appended, bolt);
    item_forms = 0;
    const struct {
        std::string text;
        const char* expected;
        int item_forms;
    } cases[] = {
        {KVT_to_string(items), "<.Item#2,Item#1.>", 2},
        {KVT_to_string(set), "{Item#1}", 1},
        {KVT_to_string(Holder(bolt, items, set)), "(Item#1,<.Item#2,Item#1.>,{Item#1})", 4},
        {KVT_to_string(KVTList<KVTList<Item>>(items, KVTList<KVTList<Item>>())), "<.<.Item#2,Item#1.>.>", 2},
        {KVT_to_string(shelves), "{parts:1}", 0},
        {KVT_to_string(Mixed(labelled, KVTList<Labelled>(labelled, KVTList<Labelled>()), KVTList<Part>())),
            "(label7,<.label7.>,parts:0)", 0},
        {appended, "Item#1", 0},
        {KVT_to_string(KVTList<Badge>(badge, KVTList<Badge>())), "<.badge3.>", 0},
    };
    int calls = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
        calls += c.item_forms;
    }
    EXPECT_EQ(item_forms, calls);
}

} // namespace

// The depth table of the README: each operation on records nested through
// lists, sets and maps of their own kind, on a thread with the default 8 MiB
// stack, to the depth the table states. Only optimised builds keep to those
// frames; debug and sanitizer builds take several times the stack per level.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DEEP_NESTING_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DEEP_NESTING_SANITIZED 1
#endif
#endif

#if defined(NDEBUG) && !defined(DEEP_NESTING_SANITIZED)

namespace {
const char* KVT_mk_L_fun() { return "mk_L"; }
const char* KVT_mk_S_fun() { return "mk_S"; }
const char* KVT_mk_M_fun() { return "mk_M"; }
struct ListRec;
struct SetRec;
struct MapRec;
} // namespace

// Each record hashes as its record base does, which gives a set of them the index.
template <>
struct std::hash<ListRec> {
    std::size_t operator()(const ListRec& r) const;
};
template <>
struct std::hash<SetRec> {
    std::size_t operator()(const SetRec& r) const;
};
template <>
struct std::hash<MapRec> {
    std::size_t operator()(const MapRec& r) const;
};

namespace {

// Records holding a list, a set and a map of their own kind.
struct ListRec : KVTProduct2<int, KVTList<ListRec>, KVT_mk_L_fun> {
    using base = KVTProduct2<int, KVTList<ListRec>, KVT_mk_L_fun>;
};
struct SetRec : KVTProduct2<int, KVTSet<SetRec>, KVT_mk_S_fun> {
    using base = KVTProduct2<int, KVTSet<SetRec>, KVT_mk_S_fun>;
};
struct MapRec : KVTProduct2<int, KVTMap<int, MapRec>, KVT_mk_M_fun> {
    using base = KVTProduct2<int, KVTMap<int, MapRec>, KVT_mk_M_fun>;
};

} // namespace

std::size_t std::hash<ListRec>::operator()(const ListRec& r) const
{
    return KVT_hash{}(static_cast<const ListRec::base&>(r));
}
std::size_t std::hash<SetRec>::operator()(const SetRec& r) const
{
    return KVT_hash{}(static_cast<const SetRec::base&>(r));
}
std::size_t std::hash<MapRec>::operator()(const MapRec& r) const
{
    return KVT_hash{}(static_cast<const MapRec::base&>(r));
}

namespace {

// `depth` levels above a record whose number is `bottom`, each level's record
// numbered 0 and holding the one below; built level by level, without copying
// a level (a list's copy shares it).
ListRec nested_list_rec(int depth, int bottom)
{
    ListRec r;
    r.KVT_f1 = bottom;
    for (int i = 0; i < depth; ++i) {
        ListRec u;
        u.KVT_f2 = KVTList<ListRec>(r, KVTList<ListRec>());
        r = std::move(u);
    }
    return r;
}

SetRec nested_set_rec(int depth, int bottom)
{
    SetRec r;
    r.KVT_f1 = bottom;
    for (int i = 0; i < depth; ++i) {
        SetRec u;
        u.KVT_f2.insert(SetRec());
        static_cast<KVTSetNode<SetRec>*>(u.KVT_f2.first)->hd = std::move(r);
        u.KVT_f2.chain_changed();
        r = std::move(u);
    }
    return r;
}

MapRec nested_map_rec(int depth, int bottom)
{
    MapRec r;
    r.KVT_f1 = bottom;
    for (int i = 0; i < depth; ++i) {
        MapRec u;
        u.KVT_f2.put(0, MapRec());
        u.KVT_f2.at(0) = std::move(r);
        r = std::move(u);
    }
    return r;
}

// A set holding sets of its own kind.
struct Nest {
    KVTSet<Nest> inner;
    static inline long live = 0;

    Nest() { ++live; }
    Nest(const Nest& o) : inner(o.inner) { ++live; }
    Nest& operator=(const Nest&) = default;
    ~Nest() { --live; }
    bool operator==(const Nest& o) const { return inner == o.inner; }
};

Nest nested_sets(int depth)
{
    Nest n;
    for (int i = 0; i < depth; ++i) {
        Nest m;
        m.inner.insert(Nest());
        static_cast<KVTSetNode<Nest>*>(m.inner.first)->hd.inner = std::move(n.inner);
        n.inner = std::move(m.inner);
    }
    return n;
}

// The form of `depth` levels: `open` per level, `bottom`, `close` per level.
std::string nested_text(int depth, const std::string& open, const char* bottom, const std::string& close)
{
    std::string s;
    s.reserve(static_cast<std::size_t>(depth) * (open.size() + close.size()) + 16);
    for (int i = 0; i < depth; ++i) {
        s += open;
    }
    s += bottom;
    for (int i = 0; i < depth; ++i) {
        s += close;
    }
    return s;
}

constexpr std::size_t default_stack = std::size_t{8} << 20;

// The operations of the depth table on values of type V nested `depth` deep.
// `a` and `b` are equal and share nothing; `c` differs from them only at the
// bottom, where its number is greater, so that `a < c` walks every level once.
template <class V>
struct DepthCase {
    V (*make)(int depth, int bottom);
    int equal_depth;
    int copy_depth;
    int text_depth;
    int hash_depth;
    int less_depth; // 0: `<` decides without descending (a set's `<` compares counts first)
    const char* open;
    const char* bottom;
    const char* close;
};

template <class V>
void check_depths(const DepthCase<V>& c)
{
    {
        SCOPED_TRACE("==");
        const V a = c.make(c.equal_depth, 0);
        const V b = c.make(c.equal_depth, 0);
        const V d = c.make(c.equal_depth, 1);
        bool same = false;
        bool differ = true;
        on_stack_of(default_stack, [&] {
            same = a == b;
            differ = a == d;
        });
        EXPECT_TRUE(same);
        EXPECT_FALSE(differ);
    }
    {
        SCOPED_TRACE("copy");
        const V a = c.make(c.copy_depth, 7);
        std::unique_ptr<V> copy;
        on_stack_of(default_stack, [&] { copy = std::make_unique<V>(a); });
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->KVT_f2 == decltype(a.KVT_f2)());
    }
    {
        SCOPED_TRACE("text form");
        const V a = c.make(c.text_depth, 0);
        std::string text;
        on_stack_of(default_stack, [&] { text = KVT_to_string(a); });
        EXPECT_EQ(text, nested_text(c.text_depth, c.open, c.bottom, c.close));
    }
    {
        SCOPED_TRACE("hash");
        const V a = c.make(c.hash_depth, 0);
        const V b = c.make(c.hash_depth, 0);
        std::size_t ha = 0;
        std::size_t hb = 1;
        on_stack_of(default_stack, [&] {
            ha = KVT_hash{}(a);
            hb = KVT_hash{}(b);
        });
        EXPECT_EQ(ha, hb);
    }
    if (c.less_depth != 0) {
        SCOPED_TRACE("<");
        const V a = c.make(c.less_depth, 0);
        const V d = c.make(c.less_depth, 1);
        bool less = false;
        on_stack_of(default_stack, [&] { less = a < d; });
        EXPECT_TRUE(less);
    }
}

TEST(ListDepthOnTheDefaultStack, RecordsNestedThroughListsReachTheTablesDepths)
{
    check_depths(DepthCase<ListRec>{
        nested_list_rec, 200000, 1000000, 110000, 110000, 55000, "mk_L(0,<.", "mk_L(0,<..>)", ".>)"});
}

TEST(SetDepthOnTheDefaultStack, RecordsNestedThroughSetsReachTheTablesDepths)
{
    check_depths(DepthCase<SetRec>{
        nested_set_rec, 1000000, 110000, 110000, 110000, 0, "mk_S(0,{", "mk_S(0,{})", "})"});
}

TEST(MapDepthOnTheDefaultStack, RecordsNestedThroughMapsReachTheTablesDepths)
{
    check_depths(DepthCase<MapRec>{
        nested_map_rec, 110000, 110000, 55000, 110000, 40000, "mk_M(0,[0+>", "mk_M(0,[])", "])"});
}

// Each set holds one set and nothing else: `==` takes no stack per level, so
// a million levels compare on the default stack, and a copy takes as little
// as through records.
TEST(SetDepthOnTheDefaultStack, SetsOfOneSetCompareAMillionLevelsDeepAndCopyAsDeepAsRecords)
{
    constexpr int levels = 1000000;
    const Nest a = nested_sets(levels);
    const Nest b = nested_sets(levels);
    const Nest c = nested_sets(levels - 1);
    bool same = false;
    bool shorter = true;
    on_stack_of(default_stack, [&] {
        same = a == b;
        shorter = a == c;
    });
    EXPECT_TRUE(same);
    EXPECT_FALSE(shorter);
    const Nest d = nested_sets(110000);
    std::unique_ptr<Nest> copy;
    on_stack_of(default_stack, [&] { copy = std::make_unique<Nest>(d); });
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->inner.size(), 1U);
}

} // namespace

#endif
