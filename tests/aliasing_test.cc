// Tests of operations whose operand lives inside their target: assignments, prepends, tails, sums, inserts,
// the set algebra and record assignment given a value reached through an iterator of the value they replace.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"

namespace {

// A tree whose children are a list of trees. `tag` counts live trees. The
// list comes last, so that the member-wise assignment reads every other
// member of its operand before the list's assignment may release it.
struct Tree {
    Counted tag;
    KVTList<Tree> kids;

    Tree() = default;
    Tree(int v, const KVTList<Tree>& k) : tag(v), kids(k) {}
    bool operator==(const Tree& o) const { return tag == o.tag && kids == o.kids; }
};

// A set of boxes inside a box; the set comes last, as the list of a tree does.
struct Box {
    Counted v;
    KVTSet<Box> s;

    Box() = default;
    Box(int x, const KVTSet<Box>& inner) : v(x), s(inner) {}
    bool operator==(const Box& o) const { return v == o.v && s == o.s; }
};

std::string KVT_to_string(const Tree& t) { return "T" + ::KVT_to_string(t.tag.v) + ::KVT_to_string(t.kids); }

const char* KVT_mk_Part_fun() { return "mk_Part"; }
// A record whose second field is a list of records of its own type, and whose
// third field is read after the second has been assigned.
struct Part : KVTProduct3<int, KVTList<Part>, KVT_string, KVT_mk_Part_fun> {
    Part() = default;
    Part(int n, const KVTList<Part>& subs, const std::string& name)
        : KVTProduct3<int, KVTList<Part>, KVT_string, KVT_mk_Part_fun>(n, subs, name)
    {
    }
};

// The node that holds the first element of `l`, whose element may be changed.
template <class T>
T& first_element(const KVTList<T>& l)
{
    return static_cast<KVTListNode<T>*>(l.first)->hd;
}
template <class T>
T& first_element(const KVTSet<T>& s)
{
    return static_cast<KVTSetNode<T>*>(s.first)->hd;
}

std::vector<int> tags(const KVTList<Tree>& l)
{
    std::vector<int> r;
    for (const Tree& t : l) {
        r.push_back(t.tag.v);
    }
    return r;
}
std::vector<int> tags(const KVTSet<Box>& s)
{
    std::vector<int> r;
    for (const Box& b : s) {
        r.push_back(b.v.v);
    }
    return r;
}

class AliasingTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(Counted::live, 0); }
};
using ListAliasingTest = AliasingTest;
using SetAliasingTest = AliasingTest;
using RecordFieldAliasingTest = AliasingTest;

// root.kids holds mid alone and mid holds leaves 3 and 4, so replacing
// root.kids releases mid and with it the operand that was reached through it.
KVTList<Tree> grown()
{
    const KVTList<Tree> leaves{Tree(3, {}), Tree(4, {})};
    return KVTList<Tree>{Tree(2, leaves)};
}

TEST_F(ListAliasingTest, AListTakesAValueHeldByItsOwnElement)
{
    const struct Case {
        const char* what;
        KVTList<Tree> (*replace)(KVTList<Tree>& kids);
        std::vector<int> expected;
    } cases[] = {
        {"copy assignment",
            [](KVTList<Tree>& kids) -> KVTList<Tree> {
                kids = kids.begin()->kids;
                return kids;
            },
            {3, 4}},
        {"move assignment",
            [](KVTList<Tree>& kids) -> KVTList<Tree> {
                kids = std::move(first_element(kids).kids);
                return kids;
            },
            {3, 4}},
        {"prepend",
            [](KVTList<Tree>& kids) -> KVTList<Tree> {
                kids = KVTList<Tree>(*kids.begin()->kids.begin(), kids.begin()->kids);
                return kids;
            },
            {3, 3, 4}},
        {"sum",
            [](KVTList<Tree>& kids) -> KVTList<Tree> {
                kids = kids.begin()->kids + kids.begin()->kids;
                return kids;
            },
            {3, 4, 3, 4}},
        {"tail",
            [](KVTList<Tree>& kids) -> KVTList<Tree> {
                kids = tl_n(kids.begin()->kids, 1);
                return kids;
            },
            {4}},
        {"head",
            [](KVTList<Tree>& kids) -> KVTList<Tree> {
                kids = KVTList<Tree>(hd(kids.begin()->kids), {});
                return kids;
            },
            {3}},
    };
    for (const Case& k : cases) {
        KVTList<Tree> kids = grown();
        EXPECT_EQ(tags(k.replace(kids)), k.expected) << k.what;
    }
}

TEST_F(ListAliasingTest, ATreeIsAssignedOneOfItsOwnSubtrees)
{
    Tree root(1, grown());
    root = *root.kids.begin();
    EXPECT_EQ(root.tag.v, 2);
    EXPECT_EQ(tags(root.kids), (std::vector<int>{3, 4}));

    root = std::move(first_element(root.kids));
    EXPECT_EQ(root.tag.v, 3);
    EXPECT_EQ(root.kids.first, nullptr);
}

// top holds the box 2 alone, and box 2 holds boxes 3 and 4.
KVTSet<Box> boxed()
{
    const KVTSet<Box> inner{Box(3, {}), Box(4, {})};
    return KVTSet<Box>{Box(2, inner)};
}

TEST_F(SetAliasingTest, ASetTakesAValueHeldByItsOwnElement)
{
    const struct Case {
        const char* what;
        void (*replace)(KVTSet<Box>& top);
        std::vector<int> expected;
    } cases[] = {
        {"move assignment", [](KVTSet<Box>& top) { top = std::move(first_element(top).s); }, {4, 3}},
        {"assign", [](KVTSet<Box>& top) { top.assign(&top, &first_element(top).s); }, {4, 3}},
        {"union assigned back", [](KVTSet<Box>& top) { top = top + top.begin()->s; }, {3, 4, 2}},
        {"intersection assigned back", [](KVTSet<Box>& top) { top = top.begin()->s * top.begin()->s; },
            {4, 3}},
        {"difference assigned back", [](KVTSet<Box>& top) { top = top.begin()->s % top; }, {4, 3}},
        {"pointer union assigned",
            [](KVTSet<Box>& top) {
                core_set* u = top.begin()->s + &first_element(top).s;
                top.assign(&top, u);
                delete u;
            },
            {4, 3}},
        {"insert of an element's element", [](KVTSet<Box>& top) { top.insert(*top.begin()->s.begin()); },
            {4, 2}},
        // The box that holds the operand comes first and goes, and the box
        // after it is then probed against the operand it held.
        {"intersection in place with an element's set",
            [](KVTSet<Box>& top) {
                top = KVTSet<Box>{Box(4, {}), Box(9, top.begin()->s)};
                top *= first_element(top).s;
            },
            {4}},
        {"erase_if probing an element's set",
            [](KVTSet<Box>& top) {
                top = KVTSet<Box>{Box(3, {}), Box(9, top.begin()->s)};
                const KVTSet<Box>& probe = first_element(top).s;
                top.erase_if([&probe](const Box& b) { return !probe.contains(b); });
            },
            {3}},
        {"an element's set takes its holder",
            [](KVTSet<Box>& top) {
                KVTSet<Box>& inner = first_element(top).s;
                inner.insert(*top.begin());
                top = inner;
            },
            {2, 4, 3}},
    };
    for (const Case& k : cases) {
        KVTSet<Box> top = boxed();
        k.replace(top);
        EXPECT_EQ(tags(top), k.expected) << k.what;
    }
}

TEST_F(RecordFieldAliasingTest, ARecordIsAssignedARecordHeldByItsOwnListField)
{
    const KVTList<Part> subs{Part(2, {}, "bolt"), Part(3, {}, "nut")};
    Part p(1, KVTList<Part>{Part(7, subs, "wheel")}, "cart");
    p = *p.KVT_f2.begin();
    EXPECT_EQ(p.KVT_f1, 7);
    EXPECT_EQ(p.KVT_f3, KVT_string("wheel"));
    EXPECT_EQ(p.KVT_f2, subs);

    p = std::move(first_element(p.KVT_f2));
    EXPECT_EQ(p.KVT_f1, 2);
    EXPECT_EQ(p.KVT_f3, KVT_string("bolt"));
    EXPECT_EQ(p.KVT_f2.first, nullptr);

    // A text field assigned from a text inside the record's own list, and a
    // record and a text assigned to themselves.
    Part q(1, KVTList<Part>{Part(4, {}, "axle")}, "cart");
    q.KVT_f3 = q.KVT_f2.begin()->KVT_f3;
    EXPECT_EQ(q.KVT_f3, KVT_string("axle"));
    const Part& same = q;
    q = same;
    q.KVT_f3 = same.KVT_f3;
    EXPECT_EQ(q.KVT_f1, 1);
    EXPECT_EQ(q.KVT_f3, KVT_string("axle"));
    EXPECT_EQ(len(q.KVT_f2), 1);
}

// A record whose assignment may be given a record from anywhere inside it: its
// list, set and map fields, the set and list of its record field `KVT_f5`, the
// set of its field `KVT_f6` of a class derived from a record, and so on at any
// depth. The first and the last field are assigned before and after every
// container field.
struct DeepRec;
const char* KVT_mk_Inner_fun() { return "mk_Inner"; }
const char* KVT_mk_Shelf_fun() { return "mk_Shelf"; }
const char* KVT_mk_Deep_fun() { return "mk_Deep"; }
typedef KVTProduct2<KVTSet<DeepRec>, KVTList<DeepRec>, KVT_mk_Inner_fun> DeepInner;
struct DeepRack : KVTProduct2<KVTSet<DeepRec>, Counted, KVT_mk_Shelf_fun> {};
struct DeepRec : KVTProduct7<CopyOnly, KVTList<DeepRec>, KVTSet<DeepRec>, KVTMap<int, DeepRec>, DeepInner,
                     DeepRack, Counted, KVT_mk_Deep_fun> {};

// A record tagged t whose six containers each hold one record of depth - 1,
// tagged 10 t + 1 to 10 t + 6; empty containers at depth 0.
DeepRec deep(int t, int depth)
{
    DeepRec d;
    d.KVT_f1.v = t;
    d.KVT_f7.v = -t;
    if (depth > 0) {
        d.KVT_f2 = KVTList<DeepRec>{deep(10 * t + 1, depth - 1)};
        d.KVT_f3.insert(deep(10 * t + 2, depth - 1));
        d.KVT_f4.put(1, deep(10 * t + 3, depth - 1));
        d.KVT_f5.KVT_f1.insert(deep(10 * t + 4, depth - 1));
        d.KVT_f5.KVT_f2 = KVTList<DeepRec>{deep(10 * t + 5, depth - 1)};
        d.KVT_f6.KVT_f1.insert(deep(10 * t + 6, depth - 1));
        d.KVT_f6.KVT_f2.v = 10 * t + 7;
    }
    return d;
}

// An element in its node, to move from.
template <class T>
T& in_its_node(const T& x)
{
    return const_cast<T&>(x);
}

// Where the source lives inside the target.
const struct SourcePlace {
    const char* what;
    DeepRec& (*at)(const DeepRec& d);
} source_places[] = {
    {"the list", [](const DeepRec& d) -> DeepRec& { return in_its_node(*d.KVT_f2.begin()); }},
    {"the set", [](const DeepRec& d) -> DeepRec& { return in_its_node(*d.KVT_f3.begin()); }},
    {"the map", [](const DeepRec& d) -> DeepRec& { return in_its_node(d.KVT_f4.find(1)->second); }},
    {"the record field's set",
        [](const DeepRec& d) -> DeepRec& { return in_its_node(*d.KVT_f5.KVT_f1.begin()); }},
    {"the record field's list",
        [](const DeepRec& d) -> DeepRec& { return in_its_node(*d.KVT_f5.KVT_f2.begin()); }},
    {"the derived record field's set",
        [](const DeepRec& d) -> DeepRec& { return in_its_node(*d.KVT_f6.KVT_f1.begin()); }},
    {"the set of the list's record",
        [](const DeepRec& d) -> DeepRec& { return in_its_node(*d.KVT_f2.begin()->KVT_f3.begin()); }},
    {"the list in the record field of the map's record",
        [](const DeepRec& d) -> DeepRec& {
            return in_its_node(*d.KVT_f4.find(1)->second.KVT_f5.KVT_f2.begin());
        }},
    {"the map of the set's record in the derived record field's set",
        [](const DeepRec& d) -> DeepRec& {
            return in_its_node(d.KVT_f6.KVT_f1.begin()->KVT_f3.begin()->KVT_f4.find(1)->second);
        }},
};

class RecordAliasingTest : public ::testing::Test {
protected:
    void SetUp() override { CopyOnly::reset(); }
    void TearDown() override
    {
        CopyOnly::reset();
        EXPECT_EQ(Counted::live, 0);
        EXPECT_EQ(CopyOnly::live, 0);
    }
};

TEST_F(RecordAliasingTest, ARecordIsAssignedARecordFromAnywhereInsideIt)
{
    for (const SourcePlace& place : source_places) {
        SCOPED_TRACE(place.what);
        DeepRec d = deep(1, 3);
        std::string expected = KVT_to_string(place.at(d));
        d = place.at(d);
        EXPECT_EQ(KVT_to_string(d), expected);

        d = deep(1, 3);
        expected = KVT_to_string(place.at(d));
        d = std::move(place.at(d));
        EXPECT_EQ(KVT_to_string(d), expected);
    }
}

// A field that fails, with the source inside the target: the fields before it
// hold the source's values, it and the others their own. Copy 1 is the
// assignment of the first field, copy 2 the first one of the set field's copy,
// after which that field takes its old chain back, the source in it included.
TEST_F(RecordAliasingTest, AFailingFieldWithTheSourceInsideTheTarget)
{
    for (const SourcePlace& place : source_places) {
        SCOPED_TRACE(place.what);
        for (int fault = 1; fault <= 2; ++fault) {
            SCOPED_TRACE(fault);
            DeepRec d = deep(1, 4);
            const DeepRec& source = place.at(d);
            DeepRec expected = d;
            if (fault == 2) {
                expected.KVT_f1 = source.KVT_f1;
                expected.KVT_f2 = source.KVT_f2;
            }
            const std::string form = KVT_to_string(expected);
            CopyOnly::reset();
            CopyOnly::fail_at = fault;
            EXPECT_THROW(d = source, std::runtime_error);
            CopyOnly::reset();
            EXPECT_EQ(KVT_to_string(d), form);
        }
    }
}

} // namespace
