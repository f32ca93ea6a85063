// Tests of records of one to eight fields: text forms, field-wise equality in field order, hashes, field
// types and assignment.
#include "core/KVT_prod.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "builders.h"
#include "core/KVT_hash.h"
#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "counted.h"

namespace {

const char* entry_name() { return "mk_Transaction"; }
const char* listed_name() { return "mk_Listed"; }

// Shaped like the ledger's entry record: date, description, balance.
typedef KVTProduct3<int, KVT_string, int, entry_name> Entry;
typedef KVTProduct3<int, KVT_string, int, KVT_constructor_fun> Tuple;
typedef KVTProduct3<KVTList<int>, KVT_string, int, listed_name> Listed;
typedef KVTProduct3<int, Tuple, Entry, KVT_constructor_fun> NestedRecord;
typedef KVTProduct3<Counted, Counted, Counted, KVT_constructor_fun> Counted3;

KVTList<int> list_of(int a, int b) { return KVTList<int>(a, KVTList<int>(b, KVTList<int>())); }

TEST(KVTProduct3, TextForms)
{
    struct Case {
        std::string form, expected;
    };
    const Case cases[] = {
        {KVT_to_string(Entry(2, text("demand"), -53)), "mk_Transaction(2,\"demand\",-53)"},
        {KVT_to_string(Entry(1, text(""), 0)), "mk_Transaction(1,\"\",0)"},
        {KVT_to_string(Entry(3, text("say \"hi\""), -8)), "mk_Transaction(3,\"say \"hi\"\",-8)"},
        {KVT_to_string(Entry(4, text("a, b)"), 1)), "mk_Transaction(4,\"a, b)\",1)"},
        {KVT_to_string(Entry(INT_MIN, text("x"), INT_MAX)), "mk_Transaction(-2147483648,\"x\",2147483647)"},
        {KVT_to_string(Tuple(1, text("x"), 2)), "(1,\"x\",2)"},
        {KVT_to_string(Listed(list_of(1, 2), text("a"), 3)), "mk_Listed(<.1,2.>,\"a\",3)"},
        {KVT_to_string(Listed(KVTList<int>(), text("a"), 3)), "mk_Listed(<..>,\"a\",3)"},
        {KVT_to_string(NestedRecord(1, Tuple(2, text("x"), 3), Entry(4, text("y"), 5))),
            "(1,(2,\"x\",3),mk_Transaction(4,\"y\",5))"},
        {KVT_to_string(Counted3(Counted(1), Counted(2), Counted(3))), "(#1,#2,#3)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.form, c.expected);
    }
}

TEST(KVTProduct3, EqualityOfEntries)
{
    struct Case {
        const char* what;
        Entry a, b;
        bool equal;
    };
    const Case cases[] = {
        {"all fields equal", Entry(3, text("payment"), -8), Entry(3, text("payment"), -8), true},
        {"both descriptions empty", Entry(1, text(""), 0), Entry(1, text(""), 0), true},
        {"description differs", Entry(3, text("payment"), -8), Entry(3, text("demand"), -8), false},
        {"description is a prefix", Entry(3, text("pay"), -8), Entry(3, text("payment"), -8), false},
        {"balance differs", Entry(3, text("payment"), -8), Entry(3, text("payment"), 8), false},
        {"date differs", Entry(3, text("payment"), -8), Entry(2, text("payment"), -8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_TRUE(c.a == Entry(c.a));
    }
}

// The fields are compared in the order 1, 2, 3 and the first unequal one
// decides: the number of `==` calls shows how far the comparison went.
TEST(KVTProduct3, EqualityStopsAtTheFirstUnequalField)
{
    struct Case {
        const char* what;
        int a1, a2, a3, b1, b2, b3;
        bool equal;
        int compares;
    };
    const Case cases[] = {
        {"first differs, others equal", 1, 2, 3, 9, 2, 3, false, 1},
        {"all differ", 1, 2, 3, 7, 8, 9, false, 1},
        {"second differs, third equal", 1, 2, 3, 1, 9, 3, false, 2},
        {"only the third differs", 1, 2, 3, 1, 2, 9, false, 3},
        {"all equal", 1, 2, 3, 1, 2, 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Counted3 a(Counted(c.a1), Counted(c.a2), Counted(c.a3));
        const Counted3 b(Counted(c.b1), Counted(c.b2), Counted(c.b3));
        Counted::reset();
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(Counted::compares, c.compares);
        EXPECT_EQ(Counted::copies, 0);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(KVTProduct3, OtherFieldTypesCompareWithTheirOwnEquality)
{
    // Equal lists built from separate nodes.
    EXPECT_TRUE(Listed(list_of(1, 2), text("a"), 3) == Listed(list_of(1, 2), text("a"), 3));
    EXPECT_FALSE(Listed(list_of(1, 2), text("a"), 3) == Listed(list_of(1, 3), text("a"), 3));
    EXPECT_FALSE(Listed(list_of(1, 2), text("a"), 3) == Listed(KVTList<int>(), text("a"), 3));

    const NestedRecord n(1, Tuple(2, text("x"), 3), Entry(4, text("y"), 5));
    EXPECT_TRUE(n == NestedRecord(1, Tuple(2, text("x"), 3), Entry(4, text("y"), 5)));
    EXPECT_FALSE(n == NestedRecord(1, Tuple(2, text("z"), 3), Entry(4, text("y"), 5)));
    EXPECT_FALSE(n == NestedRecord(1, Tuple(2, text("x"), 3), Entry(4, text("y"), 6)));
}

TEST(KVTProduct3, CopiesAndAssignmentsAreIndependentValues)
{
    const std::string long_text(50, 'd'); // beyond any short-string buffer
    Entry a(3, text(long_text), -8);
    const Entry copy(a);
    Entry target(1, text("old"), 0);
    target = a;
    a = Entry(9, text("new"), 9);
    EXPECT_EQ(KVT_to_string(copy), "mk_Transaction(3,\"" + long_text + "\",-8)");
    EXPECT_TRUE(target == copy);

    Entry& alias = a;
    a = alias;
    EXPECT_EQ(KVT_to_string(a), "mk_Transaction(9,\"new\",9)");
    Entry big(3, text(long_text), -8);
    Entry& big_alias = big;
    big = big_alias;
    EXPECT_TRUE(big == copy);
}

TEST(KVTProduct3, CountedFieldsAreReleasedWithTheRecord)
{
    {
        const Counted3 a(Counted(1), Counted(2), Counted(3));
        Counted3 b;
        b = a;
        const Counted3 c(b);
        EXPECT_EQ(Counted::live, 9);
        EXPECT_TRUE(c == a);
    }
    EXPECT_EQ(Counted::live, 0);
}

const char* rec_name() { return "mk_Rec"; }
const char* stock_name() { return "mk_Stock"; }

// The text form of a default-made R, made in storage that held other bytes
// before, as a record on the stack or in a reused node would be.
template <class R>
std::string default_form(void (*change)(R&) = nullptr)
{
    alignas(R) unsigned char storage[sizeof(R)];
    std::memset(storage, 0xA5, sizeof storage);
    R* r = new (storage) R; // default-initialisation, as in `R r;`
    if (change != nullptr) {
        change(*r);
    }
    std::string form = KVT_to_string(*r);
    r->~R();
    return form;
}

TEST(KVTProduct3, DefaultRecordsHaveEveryFieldValueInitialised)
{
    typedef KVTProduct3<int, KVT_string, bool, rec_name> Rec;
    typedef KVTProduct3<int, int, bool, stock_name> Stock;
    typedef KVTProduct3<double, char, KVT_char, KVT_constructor_fun> Chars;
    typedef KVTProduct3<KVTList<int>, KVTSet<int>, int, KVT_constructor_fun> Containers;
    const std::string nul(1, '\0');
    const struct {
        const char* what;
        std::string got, expected;
    } cases[] = {
        {"integer, text and truth value", default_form<Rec>(), "mk_Rec(0,\"\",false)"},
        {"the ledger's shape", default_form<Entry>(), "mk_Transaction(0,\"\",0)"},
        {"one field assigned", default_form<Stock>([](Stock& s) { s.KVT_f1 = 101; }),
            "mk_Stock(101,0,false)"},
        {"real and characters", default_form<Chars>(), "(0.00000,'" + nul + "','" + nul + "')"},
        {"containers", default_form<Containers>(), "(<..>,{},0)"},
        {"records of records", default_form<NestedRecord>(), "(0,(0,\"\",0),mk_Transaction(0,\"\",0))"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.got, k.expected) << k.what;
    }
}

const char* p_name() { return "mk_P"; }

TEST(KVTProduct3, RealsTruthValuesAndCharactersKeepTheirForms)
{
    typedef KVTProduct3<double, bool, KVT_string, p_name> P;
    typedef KVTProduct3<char, KVT_char, KVTList<double>, KVT_constructor_fun> Q;
    EXPECT_EQ(KVT_to_string(P(2.5, true, text("x"))), "mk_P(2.50000,true,\"x\")");
    EXPECT_EQ(KVT_to_string(P(-0.75, false, text(""))), "mk_P(-0.750000,false,\"\")");
    const KVTList<double> reals(2.5, KVTList<double>(-0.75, KVTList<double>()));
    EXPECT_EQ(KVT_to_string(Q('a', KVT_char('\n'), reals)), "('a','\\n',<.2.50000,-0.750000.>)");
}

TEST(KVTProduct3, InequalityComparesAsEqualityDoes)
{
    const Counted3 a(Counted(1), Counted(2), Counted(3));
    const struct {
        Counted3 b;
        bool differ;
        int compares;
    } cases[] = {
        {Counted3(Counted(1), Counted(2), Counted(3)), false, 3},
        {Counted3(Counted(9), Counted(2), Counted(3)), true, 1},
        {Counted3(Counted(1), Counted(9), Counted(3)), true, 2},
        {Counted3(Counted(1), Counted(2), Counted(9)), true, 3},
    };
    for (const auto& c : cases) {
        Counted::reset();
        EXPECT_EQ(a != c.b, c.differ);
        EXPECT_EQ(Counted::compares, c.compares);
        Counted::reset();
        EXPECT_EQ(a == c.b, !c.differ);
        EXPECT_EQ(Counted::compares, c.compares);
    }
}

// Records of every other arity share the three-field record's contract: the
// fields in order, the constructor name, the text form, `==` deciding at the
// first unequal field, and value-initialised fields in the default record.
const char* one_name() { return "mk_One"; }
const char* w_name() { return "mk_W"; }
typedef KVTProduct1<KVT_string, one_name> One;
typedef KVTProduct2<int, KVTList<int>, KVT_constructor_fun> Pair;
typedef KVTProduct4<int, bool, double, KVT_string, KVT_constructor_fun> Four;
typedef KVTProduct5<int, int, int, int, KVT_string, KVT_constructor_fun> Five;
typedef KVTProduct6<char, KVT_char, int, int, int, Pair, KVT_constructor_fun> Six;
typedef KVTProduct7<int, int, int, int, int, int, One, KVT_constructor_fun> Seven;
typedef KVTProduct8<int, int, int, int, int, int, int, bool, w_name> W;

TEST(KVTProductN, TextFormsOfEveryArity)
{
    struct Case {
        std::string form, expected;
    };
    const Case cases[] = {
        {KVT_to_string(One(text("x"))), "mk_One(\"x\")"},
        {KVT_to_string(Pair(1, list_of(2, 3))), "(1,<.2,3.>)"},
        {KVT_to_string(Four(-4, true, 2.5, text(""))), "(-4,true,2.50000,\"\")"},
        {KVT_to_string(Five(1, 2, 3, 4, text("five"))), "(1,2,3,4,\"five\")"},
        {KVT_to_string(Six('a', KVT_char('\n'), 1, 2, 3, Pair(4, KVTList<int>()))),
            "('a','\\n',1,2,3,(4,<..>))"},
        {KVT_to_string(Seven(1, 2, 3, 4, 5, 6, One(text("7")))), "(1,2,3,4,5,6,mk_One(\"7\"))"},
        {KVT_to_string(W(1, 2, 3, 4, 5, 6, 7, true)), "mk_W(1,2,3,4,5,6,7,true)"},
        {KVT_to_string(KVTList<One>(One(text("a")), KVTList<One>())), "<.mk_One(\"a\").>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.form, c.expected);
    }
}

TEST(KVTProductN, DefaultRecordsAreValueInitialised)
{
    EXPECT_EQ(KVT_to_string(W()), "mk_W(0,0,0,0,0,0,0,false)");
    EXPECT_EQ(KVT_to_string(One()), "mk_One(\"\")");
    EXPECT_EQ(KVT_to_string(Four()), "(0,false,0.00000,\"\")");
    const Six six;
    EXPECT_TRUE(six.KVT_f1 == '\0' && six.KVT_f2 == KVT_char() && six.KVT_f6 == Pair(0, KVTList<int>()));
}

TEST(KVTProductN, EqualityStopsAtTheFirstUnequalField)
{
    typedef KVTProduct5<Counted, Counted, Counted, Counted, Counted, KVT_constructor_fun> Counted5;
    {
        const Counted5 a(Counted(1), Counted(2), Counted(3), Counted(4), Counted(5));
        for (int differing = 1; differing <= 6; ++differing) {
            SCOPED_TRACE(differing);
            int v[5] = {1, 2, 3, 4, 5};
            if (differing <= 5) {
                v[differing - 1] = 9;
            }
            const Counted5 b(Counted{v[0]}, Counted{v[1]}, Counted{v[2]}, Counted{v[3]}, Counted{v[4]});
            Counted::reset();
            EXPECT_EQ(a == b, differing == 6);
            EXPECT_EQ(Counted::compares, differing <= 5 ? differing : 5);
            Counted::reset();
            EXPECT_EQ(a != b, differing != 6);
            EXPECT_EQ(Counted::compares, differing <= 5 ? differing : 5);
            EXPECT_EQ(Counted::copies, 0);
        }
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(KVTProductN, CopiesAreDeepAndNothingLeaks)
{
    typedef KVTProduct2<Counted, KVTList<Counted>, KVT_constructor_fun> Held;
    {
        const KVTList<Counted> l(Counted(2), KVTList<Counted>(Counted(3), KVTList<Counted>()));
        const Held a(Counted(1), l);
        Held b;
        b = a;
        const Held c(b);
        EXPECT_TRUE(c == a);
        // Each record has its own Counted field; the list field shares its two nodes.
        EXPECT_EQ(Counted::live, 3 + 2);
        const KVTSet<Seven> s{Seven(1, 2, 3, 4, 5, 6, One(text("x"))), Seven()};
        EXPECT_EQ(KVT_to_string(s), "{(0,0,0,0,0,0,mk_One(\"\")),(1,2,3,4,5,6,mk_One(\"x\"))}");
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(KVTProductN, RecordsOfEveryArityHashWhenTheirFieldsDo)
{
    static_assert(KVT_impl::hashable<One>::value && KVT_impl::hashable<W>::value);
    static_assert(KVT_impl::hashable<Six>::value && KVT_impl::hashable<Seven>::value);
    typedef KVTProduct2<int, Counted, KVT_constructor_fun> Unhashed;
    static_assert(!KVT_impl::hashable<Unhashed>::value);
    static_assert(!std::is_invocable_v<const KVT_hash&, const Unhashed&>);
    const KVT_hash h;
    EXPECT_EQ(h(W(1, 2, 3, 4, 5, 6, 7, true)), h(W(1, 2, 3, 4, 5, 6, 7, true)));
    EXPECT_NE(h(W(1, 2, 3, 4, 5, 6, 7, true)), h(W(2, 1, 3, 4, 5, 6, 7, true)));
    // A set of records of another arity is indexed like any hashed set.
    KVTSet<Pair> s;
    for (int i = 0; i < 100; ++i) {
        s.insert(Pair(i, list_of(i, -i)));
    }
    EXPECT_TRUE(s.contains(Pair(42, list_of(42, -42))));
    EXPECT_FALSE(s.contains(Pair(42, list_of(42, 42))));
}

TEST(KVTProductN, OneFieldRecordsDoNotConvertFromTheirField)
{
    static_assert(!std::is_convertible<KVT_string, One>::value);
    static_assert(std::is_constructible<One, KVT_string>::value);
}

// A field type made from anything, by name only; it tells whether it was. Its
// constructor hides its own copy and move from non-constant values on purpose:
// the record's copy must not go the same way.
struct MadeFromAnything {
    bool made_from_other = false;
    MadeFromAnything() = default;
    template <class X>
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload)
    explicit MadeFromAnything(X&&) : made_from_other(true)
    {
    }
};

// Where the field constructor cannot take the arguments (a literal for a
// text, an int for a field made from one by name), the fields are made in
// place by their own constructors, without a copy; nowhere else does that
// add a conversion to a record or take a copy's place.
TEST(KVTProductN, FieldsAreMadeByNameWhereTheFieldConstructorCannotTakeThem)
{
    EXPECT_EQ(KVT_to_string(Entry(1, "nut", 2)), "mk_Transaction(1,\"nut\",2)");
    EXPECT_EQ(KVT_to_string(One("x")), "mk_One(\"x\")");
    EXPECT_EQ(KVT_to_string(Four(1, true, 2.5, "four")), "(1,true,2.50000,\"four\")");
    EXPECT_EQ(KVT_to_string(Seven(1, 2, 3, 4, 5, 6, "7")), "(1,2,3,4,5,6,mk_One(\"7\"))");

    const int live = Counted::live;
    Counted::reset();
    {
        const Counted3 c(1, 2, 3);
        EXPECT_EQ(c.KVT_f1.v + c.KVT_f2.v * 10 + c.KVT_f3.v * 100, 321);
        EXPECT_EQ(Counted::live, live + 3);
    }
    EXPECT_EQ(Counted::copies, 0);
    EXPECT_EQ(Counted::live, live);

    // Braces and copy-initialisation still take only the field constructor.
    using KVT_impl::list_initialisable;
    using KVT_impl::types;
    static_assert(!list_initialisable<Entry, types<int, const char(&)[4], int>>::value);
    static_assert(list_initialisable<Entry, types<int, std::string, int>>::value);
    static_assert(!std::is_convertible<const char(&)[2], One>::value);
    static_assert(!std::is_constructible<Entry, int, int, int>::value);

    // A record copied from a non-constant one is a copy, even where its field
    // could be made from the record by name.
    typedef KVTProduct1<MadeFromAnything, KVT_constructor_fun> Holder;
    Holder h;
    const Holder copy(h);
    EXPECT_FALSE(copy.KVT_f1.made_from_other);
    const Holder moved(std::move(h));
    EXPECT_FALSE(moved.KVT_f1.made_from_other);
    EXPECT_TRUE(Holder(3).KVT_f1.made_from_other);
}

// Assignment of every arity: each field of the source is assigned once, in
// field order, and nothing else happens to a field's value; the records have
// copy-only fields, whose moves are assignments too.
template <class R>
class RecordAssignment : public ::testing::Test {
protected:
    static constexpr int arity = KVT_impl::record_shape<R>::arity;

    void SetUp() override
    {
        live_ = CopyOnly::live;
        CopyOnly::reset();
    }
    void TearDown() override
    {
        CopyOnly::reset();
        EXPECT_EQ(CopyOnly::live, live_);
    }

    // A record whose field i (from 1) holds base + i.
    static R made(int base)
    {
        R r;
        int i = base;
        std::apply([&i](auto&... field) { ((field.v = ++i), ...); }, KVT_impl::fields(r));
        return r;
    }
    static std::vector<int> values(const R& r)
    {
        std::vector<int> v;
        std::apply([&v](const auto&... field) { (v.push_back(field.v), ...); }, KVT_impl::fields(r));
        return v;
    }
    // The values of a record made from `base` whose first `assigned` fields
    // hold those of a record made from `from`.
    static std::vector<int> mixed(int assigned, int from, int base)
    {
        std::vector<int> v;
        for (int i = 1; i <= arity; ++i) {
            v.push_back((i <= assigned ? from : base) + i);
        }
        return v;
    }

private:
    int live_ = 0;
};

const char* wide_name() { return "mk_Wide"; }
typedef ::testing::Types<KVTProduct1<CopyOnly, wide_name>, KVTProduct2<CopyOnly, CopyOnly, wide_name>,
    KVTProduct3<CopyOnly, CopyOnly, CopyOnly, wide_name>,
    KVTProduct4<CopyOnly, CopyOnly, CopyOnly, CopyOnly, wide_name>,
    KVTProduct5<CopyOnly, CopyOnly, CopyOnly, CopyOnly, CopyOnly, wide_name>,
    KVTProduct6<CopyOnly, CopyOnly, CopyOnly, CopyOnly, CopyOnly, CopyOnly, wide_name>,
    KVTProduct7<CopyOnly, CopyOnly, CopyOnly, CopyOnly, CopyOnly, CopyOnly, CopyOnly, wide_name>,
    KVTProduct8<CopyOnly, CopyOnly, CopyOnly, CopyOnly, CopyOnly, CopyOnly, CopyOnly, CopyOnly, wide_name>>
    EveryArity;
TYPED_TEST_SUITE(RecordAssignment, EveryArity, TypeIndexName);

TYPED_TEST(RecordAssignment, AssignsEachFieldOnceInOrderAndCopiesNothing)
{
    const TypeParam source = this->made(10);
    TypeParam target = this->made(0);
    TypeParam moved_into = this->made(0);
    TypeParam moved_from = this->made(20);
    ASSERT_EQ(this->values(target), this->values(moved_into));
    CopyOnly::reset();
    target = source;
    EXPECT_EQ(CopyOnly::copies, 0);
    EXPECT_EQ(CopyOnly::assignments, this->arity);
    EXPECT_EQ(CopyOnly::assigned, this->mixed(this->arity, 10, 0));
    EXPECT_EQ(this->values(target), this->mixed(this->arity, 10, 0));

    CopyOnly::reset();
    moved_into = std::move(moved_from);
    EXPECT_EQ(CopyOnly::copies, 0);
    EXPECT_EQ(CopyOnly::assigned, this->mixed(this->arity, 20, 0));

    // Assigned to itself, through either assignment, a record stays as it is
    // and no field is touched.
    CopyOnly::reset();
    const TypeParam& same = target;
    target = same;
    TypeParam& also = target;
    target = std::move(also);
    EXPECT_EQ(CopyOnly::copies + CopyOnly::assignments, 0);
    EXPECT_EQ(this->values(target), this->mixed(this->arity, 10, 0));
}

// The field whose assignment fails, and every field after it, keep their old
// values; the fields before it are assigned; nothing leaks (TearDown).
TYPED_TEST(RecordAssignment, AFailingFieldLeavesTheFieldsBeforeItAssigned)
{
    for (int failing = 1; failing <= this->arity; ++failing) {
        SCOPED_TRACE(failing);
        const TypeParam source = this->made(10);
        TypeParam target = this->made(0);
        TypeParam moved_from = this->made(10);
        TypeParam moved_into = this->made(0);
        CopyOnly::reset();
        CopyOnly::fail_at = failing;
        EXPECT_THROW(target = source, std::runtime_error);
        EXPECT_EQ(this->values(target), this->mixed(failing - 1, 10, 0));
        CopyOnly::reset();
        CopyOnly::fail_at = failing;
        EXPECT_THROW(moved_into = std::move(moved_from), std::runtime_error);
        EXPECT_EQ(this->values(moved_into), this->mixed(failing - 1, 10, 0));
        CopyOnly::reset();
        target = source;
        EXPECT_EQ(this->values(target), this->mixed(this->arity, 10, 0));
    }
}

// A field type that cannot be copied at all, only assigned: records of it
// assign, so assignment never copies a field.
struct AssignOnly {
    int v = 0;
    static inline int assignments = 0;

    AssignOnly() = default;
    AssignOnly(const AssignOnly&) = delete;
    AssignOnly& operator=(const AssignOnly& o)
    {
        v = o.v;
        ++assignments;
        return *this;
    }
    ~AssignOnly() = default;
};

TEST(RecordAssignmentOfCopyOnlyFields, AssignsAFieldThatCannotBeCopied)
{
    typedef KVTProduct3<AssignOnly, int, AssignOnly, KVT_constructor_fun> Rec;
    static_assert(!std::is_copy_constructible<AssignOnly>::value && !std::is_copy_constructible<Rec>::value);
    Rec a;
    Rec b;
    b.KVT_f1.v = 1;
    b.KVT_f2 = 2;
    b.KVT_f3.v = 3;
    AssignOnly::assignments = 0;
    a = b;
    EXPECT_EQ(AssignOnly::assignments, 2);
    EXPECT_EQ(a.KVT_f1.v + a.KVT_f2 + a.KVT_f3.v, 6);
    a = std::move(b);
    EXPECT_EQ(AssignOnly::assignments, 4);
}

typedef KVTProduct3<CopyOnly, CopyOnly, CopyOnly, KVT_constructor_fun> CopyOnly3;

// A record's move assignment promises not to throw exactly when its fields'
// move assignments do: holding the old lists, sets and maps throws nothing.
TEST(RecordAssignmentOfCopyOnlyFields, MovesThrowNothingExactlyWhenTheFieldsMovesDoNot)
{
    typedef KVTProduct4<KVTList<int>, KVTSet<KVT_string>, KVTMap<int, KVT_string>, KVT_string,
        KVT_constructor_fun>
        Containers;
    typedef KVTProduct2<int, Containers, KVT_constructor_fun> Nested;
    static_assert(std::is_nothrow_move_assignable<Containers>::value);
    static_assert(std::is_nothrow_move_assignable<Nested>::value);
    static_assert(!std::is_nothrow_move_assignable<CopyOnly3>::value);
    static_assert(
        !std::is_nothrow_move_assignable<KVTProduct2<Nested, CopyOnly, KVT_constructor_fun>>::value);
    static_assert(!std::is_nothrow_copy_assignable<Containers>::value);
}

// A list node default-makes its record and assigns the element to it: the
// element's fields are assigned, never copied.
TEST(RecordAssignmentOfCopyOnlyFields, PrependingARecordAssignsItsFieldsAndCopiesNone)
{
    {
        const CopyOnly3 r(CopyOnly(1), CopyOnly(2), CopyOnly(3));
        const KVTList<CopyOnly3> tail(r, KVTList<CopyOnly3>());
        CopyOnly::reset();
        const KVTList<CopyOnly3> l(r, tail);
        EXPECT_EQ(CopyOnly::copies, 0);
        EXPECT_EQ(CopyOnly::assignments, 3);
        // `+` copies its left operand's nodes, each as a prepend does.
        CopyOnly::reset();
        const KVTList<CopyOnly3> sum = l + tail;
        EXPECT_EQ(CopyOnly::copies, 0);
        EXPECT_EQ(CopyOnly::assignments, 2 * 3);
        EXPECT_EQ(KVT_to_string(sum), "<.($1,$2,$3),($1,$2,$3),($1,$2,$3).>");
    }
    EXPECT_EQ(CopyOnly::live, 0);
    CopyOnly::reset();
}

// Assigns `source` to `target` with CopyOnly's copy or assignment number
// `fault` failing; whether the assignment failed.
template <class Rec>
bool assign_failing_at(Rec& target, const Rec& source, int fault)
{
    CopyOnly::reset();
    CopyOnly::fail_at = fault;
    bool failed = false;
    try {
        target = source;
    } catch (const std::runtime_error&) {
        failed = true;
    }
    CopyOnly::reset();
    return failed;
}

// Containers among the fields: a set or map field whose copy fails keeps its
// old elements, the fields before it are assigned, and nothing leaks.
TEST(RecordAssignmentOfCopyOnlyFields, AFailingContainerFieldKeepsItsOldElements)
{
    typedef KVTProduct5<CopyOnly, KVTSet<CopyOnly>, KVTMap<int, CopyOnly>, KVTList<CopyOnly>, CopyOnly,
        KVT_constructor_fun>
        Rec;
    {
        const Rec source(CopyOnly(1), KVTSet<CopyOnly>{CopyOnly(2), CopyOnly(3)},
            KVTMap<int, CopyOnly>{{4, CopyOnly(4)}}, KVTList<CopyOnly>{CopyOnly(5)}, CopyOnly(6));
        // The copies and assignments in order: field 1, the two elements of
        // the set, the pair of the map, field 5 (the list shares its node).
        const struct {
            int fault;
            const char* form;
        } cases[] = {
            {1, "($0,{$7},[8+>$8],<.$9.>,$0)"},
            {2, "($1,{$7},[8+>$8],<.$9.>,$0)"},
            {3, "($1,{$7},[8+>$8],<.$9.>,$0)"},
            {4, "($1,{$3,$2},[8+>$8],<.$9.>,$0)"},
            {5, "($1,{$3,$2},[4+>$4],<.$5.>,$0)"},
            {6, "($1,{$3,$2},[4+>$4],<.$5.>,$6)"},
        };
        const int live = CopyOnly::live;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.fault);
            {
                Rec target(CopyOnly(0), KVTSet<CopyOnly>{CopyOnly(7)},
                    KVTMap<int, CopyOnly>{{8, CopyOnly(8)}}, KVTList<CopyOnly>{CopyOnly(9)}, CopyOnly(0));
                EXPECT_EQ(assign_failing_at(target, source, c.fault), c.fault <= 5);
                EXPECT_EQ(KVT_to_string(target), c.form);
            }
            EXPECT_EQ(CopyOnly::live, live);
        }
    }
    EXPECT_EQ(CopyOnly::live, 0);
    CopyOnly::reset();
}

// A field of a class derived from a record is assigned by the class's own
// assignment, field by field as well: a failure inside it leaves its fields
// before the failing one assigned, and its set whose copy fails keeps its old
// elements.
const char* rack_name() { return "mk_Rack"; }
struct Rack : KVTProduct2<KVTSet<CopyOnly>, CopyOnly, rack_name> {
    Rack() = default;
    Rack(std::initializer_list<int> items, int tag)
    {
        for (const int i : items) {
            KVT_f1.insert(CopyOnly(i));
        }
        KVT_f2.v = tag;
    }
};

TEST(RecordAssignmentOfCopyOnlyFields, AFailureInsideADerivedRecordField)
{
    typedef KVTProduct3<CopyOnly, Rack, CopyOnly, KVT_constructor_fun> Rec;
    {
        Rec source;
        source.KVT_f1.v = 1;
        source.KVT_f2 = Rack({2, 3}, 4);
        source.KVT_f3.v = 5;
        // Copy 1 assigns field 1, copies 2 and 3 make the set's elements,
        // copy 4 assigns the rack's tag and copy 5 field 3.
        const struct {
            int fault;
            const char* form;
        } cases[] = {
            {1, "($0,mk_Rack({$7},$8),$9)"},
            {2, "($1,mk_Rack({$7},$8),$9)"},
            {3, "($1,mk_Rack({$7},$8),$9)"},
            {4, "($1,mk_Rack({$3,$2},$8),$9)"},
            {5, "($1,mk_Rack({$3,$2},$4),$9)"},
            {6, "($1,mk_Rack({$3,$2},$4),$5)"},
        };
        const int live = CopyOnly::live;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.fault);
            {
                Rec target;
                target.KVT_f2 = Rack({7}, 8);
                target.KVT_f3.v = 9;
                EXPECT_EQ(assign_failing_at(target, source, c.fault), c.fault <= 5);
                EXPECT_EQ(KVT_to_string(target), c.form);
            }
            EXPECT_EQ(CopyOnly::live, live);
        }
    }
    EXPECT_EQ(CopyOnly::live, 0);
    CopyOnly::reset();
}

} // namespace
