// Readers on every kind of source: a string read in place, a string stream and a device handing out chunks
// give the same values, states and positions; a module's own reader inside; one sentry per read.
#include <gtest/gtest.h>

#include <cstddef>
#include <locale>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/KVT_typs.h"
#include "device_buffer.h"

// Names of their own, as this file may be compiled in one unit with others.
namespace {
namespace read_source {

const char* KVT_mk_Pair_fun() { return "mk_Pair"; }
typedef KVTProduct2<int, double, KVT_mk_Pair_fun> Pair;

// What one read left: whether it stored, the value's form, the stream's
// state and the characters still unread.
struct Outcome {
    bool stored;
    std::string value;
    std::ios_base::iostate state;
    std::string rest;
    bool operator==(const Outcome& o) const
    {
        return stored == o.stored && value == o.value && state == o.state && rest == o.rest;
    }
};

std::ostream& operator<<(std::ostream& o, const Outcome& r)
{
    return o << (r.stored ? "stored " : "refused ") << r.value << " state " << r.state << " rest [" << r.rest
             << "]";
}

// Reads a T from `s`, then what is left, straight from its buffer.
template <class T>
Outcome read_from(std::istream& s, const T& before)
{
    T v = before;
    const bool stored = KVT_read(s, v);
    Outcome r{stored, KVT_to_string(v), s.rdstate(), ""};
    for (int c = s.rdbuf()->sbumpc(); c != std::char_traits<char>::eof(); c = s.rdbuf()->sbumpc()) {
        r.rest += static_cast<char>(c);
    }
    return r;
}

// The same input through a string stream, the in-place string source of
// KVT_from_string, and devices handing out 1, 2 and 5 characters at a time,
// so that numbers are read both in place and across refills.
template <class T>
void expect_same_on_every_source(const std::vector<std::string>& inputs, const T& before)
{
    for (const std::string& input : inputs) {
        std::istringstream string_stream(input);
        const Outcome expected = read_from(string_stream, before);
        KVT_impl::text_input in_place(input);
        EXPECT_EQ(read_from(in_place.stream(), before), expected) << "in place: " << input;
        for (const std::size_t chunk : {1, 2, 5}) {
            DeviceBuffer device(input, chunk, DeviceBuffer::never);
            std::istream s(&device);
            EXPECT_EQ(read_from(s, before), expected) << "chunks of " << chunk << ": " << input;
        }
        // KVT_from_string takes exactly the inputs that a stream reads whole.
        T v = before;
        std::istringstream whole(input);
        T w = before;
        const bool all = KVT_read(whole, w) && (whole >> std::ws).eof();
        EXPECT_EQ(KVT_from_string(input, v), all) << input;
        EXPECT_EQ(KVT_to_string(v), all ? KVT_to_string(w) : KVT_to_string(before)) << input;
    }
}

TEST(KVTReadSource, EverySourceGivesTheSameValueStateAndPosition)
{
    // Lists and sets of numbers read runs in place; these cover every way a run stops.
    const std::vector<std::string> numbers
        = {"<.1,-2,3.>x", "<.>", " <. 1 , 2 ,3 . >rest", "<.1,2,3", "<.1,,2.>", "<.1,2.>", "<.1;2.>", "<.-.>",
            "<.--1.>", "<.12a.>", "<.2147483647,-2147483648.>", "<.2147483648.>", "<.-2147483649.>",
            "<.000000000000000000000000042.>", "<.99999999999999999999.>", "<.1.2.>",
            // One item written over three lines: a run longer than a line.
            // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
            "<.1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,"
            "33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,"
            "63,64,65,66,67,68,69,70.>",
            "<.7", "<.7,", "<.7.", "", "   "};
    expect_same_on_every_source(numbers, KVTList<int>{9});
    expect_same_on_every_source(numbers, KVTList<unsigned char>{9});
    expect_same_on_every_source(numbers, KVTList<long long>{9});
    expect_same_on_every_source(
        {"<.-0,0.>", "<.-1.>", "<.-000.>", "<.18446744073709551615,-0.>", "<.18446744073709551616.>"},
        KVTList<unsigned long long>{9});

    const std::vector<std::string> reals = {"<.1.50000,-2.5E+10,3e-2,4.,5.>", "<.1E.>", "<.1E+.>", "<.1e-x.>",
        "<.INF,-INF,NAN.>", "<.-NAN,1.>", "<.1.5.5.>", "<.1E400.>", "<.1E-400.>", "<.0.1,-0.00000.>",
        "<..5.>", "<.1.0", "<.2.0E", "<.1.0,2.0 .>"};
    expect_same_on_every_source(reals, KVTList<double>{9});
    expect_same_on_every_source(reals, KVTList<float>{9});
    expect_same_on_every_source(reals, KVTList<long double>{9});

    expect_same_on_every_source({"{3,2,1}", "{1,2,1}", "{ 4 , 5 }x", "{}", "{1,}", "{1"}, KVTSet<int>{9});
    expect_same_on_every_source({"\"a long text without escapes\"x", "\"with \\\" and \\\\ and \\n\"",
                                    "\"unterminated", "<.\"a\",\"b\".>"},
        KVT_string("before"));
    expect_same_on_every_source({"<.mk_Pair(1,2.5),mk_Pair(-3,1E+300).>", "<.mk_Pair(1,2.5)", "<.mk_Pair",
                                    "<.mk_Pai(1,2).>", "<.mk_Pair(1).>"},
        KVTList<Pair>{});
    expect_same_on_every_source(
        {"<.<.1,2.>,<.>,<.3.>.>", "<.<.1,2.>,<.3,.>.>", "<.{1,2},{3}.>"}, KVTList<KVTList<int>>{});
}

// A module's type read by its own reader, which looks ahead by seeking, as a
// reader on a string stream may: "@n", or "@n!" for -n.
namespace shelf {
struct Tag {
    int n = 0;
    bool operator==(const Tag& o) const { return n == o.n; }
};
int reads = 0;
std::string KVT_to_string(const Tag& t) { return "@" + ::KVT_to_string(t.n); }
bool KVT_read(std::istream& s, Tag& t)
{
    ++reads;
    char at = 0;
    int n = 0;
    if (!(s >> at) || at != '@' || !::KVT_read(s, n)) {
        s.setstate(std::ios::failbit);
        return false;
    }
    const std::istream::pos_type after = s.tellg();
    if (s.get() != '!') {
        s.clear(s.rdstate() & ~(std::ios::eofbit | std::ios::failbit));
        s.seekg(after);
    } else {
        n = -n;
    }
    t.n = n;
    return true;
}
} // namespace shelf

TEST(KVTReadSource, AModulesReaderForAnElementReadsFromEverySource)
{
    const std::vector<std::string> forms
        = {"<.@1,@2!,@3.>", "<.@1,@2!,@3.", "<.@1,#2.>", "<.@6!.> ", "<.@1 , @2.>", "<.@1,@2!"};
    for (const std::string& form : forms) {
        shelf::reads = 0;
        KVTList<shelf::Tag> from_string;
        KVTList<shelf::Tag> from_stream;
        const bool a = KVT_from_string(form, from_string);
        const int string_reads = shelf::reads;
        std::istringstream s(form);
        const bool b = KVT_read(s, from_stream) && (s >> std::ws).eof();
        EXPECT_EQ(a, b) << form;
        EXPECT_EQ(KVT_to_string(from_string), KVT_to_string(from_stream)) << form;
        EXPECT_GT(string_reads, 0) << form;
        EXPECT_EQ(string_reads * 2, shelf::reads) << "the module's reader ran as often on both: " << form;
    }
    // Seeking back and forth works on the string read in place as on a string stream.
    KVTList<shelf::Tag> l;
    ASSERT_TRUE(KVT_from_string("<.@1,@2!,@3.>", l));
    EXPECT_EQ(KVT_to_string(l), "<.@1,@-2,@3.>");
    KVTSet<shelf::Tag> set;
    ASSERT_TRUE(KVT_from_string("{@4!,@5}", set));
    EXPECT_EQ(KVT_to_string(set), "{@-4,@5}");
}

TEST(KVTReadSource, TheStringReadInPlaceSeeksAsAStringStreamDoes)
{
    const std::string digits = "0123456789";
    std::istringstream reference(digits);
    KVT_impl::text_input in_place(digits);
    std::istream& s = in_place.stream();
    const auto both = [&](auto step) {
        step(reference);
        step(s);
        EXPECT_EQ(s.rdstate(), reference.rdstate());
        EXPECT_EQ(s.tellg(), reference.tellg());
        EXPECT_EQ(s.peek(), reference.peek());
    };
    both([](std::istream& i) { i.seekg(3); });
    both([](std::istream& i) { i.seekg(-2, std::ios::end); });
    both([](std::istream& i) { i.seekg(1, std::ios::cur); });
    both([](std::istream& i) { i.seekg(20); });
    both([](std::istream& i) { i.clear(); });
    both([](std::istream& i) { i.seekg(-1, std::ios::beg); });
    both([](std::istream& i) { i.clear(); });
    both([](std::istream& i) { i.seekg(0, std::ios::end); });
    both([](std::istream& i) { i.get(); });
    both([](std::istream& i) { i.clear(); });
    both([](std::istream& i) { i.seekg(4); });
    both([](std::istream& i) { i.unget(); });
    both([](std::istream& i) { i.putback('x'); });
    both([](std::istream& i) { i.clear(); });
    both([](std::istream& i) { i.putback('3'); });
    EXPECT_EQ(s.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::out), std::streampos(-1));
    EXPECT_EQ(reference.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::out), std::streampos(-1));
    EXPECT_EQ(digits, "0123456789");
}

// An output buffer that counts how often it is flushed.
class CountingSync : public std::streambuf {
public:
    int syncs = 0;

protected:
    int sync() override
    {
        ++syncs;
        return 0;
    }
};

TEST(KVTReadSource, AReadTakesOneSentryForTheWholeValue)
{
    // The sentry flushes the tied stream: once per read, however many elements.
    CountingSync counter;
    std::ostream tied(&counter);
    std::istringstream s("<.1,2,3,4.> {5,6} <.mk_Pair(1,2.0),mk_Pair(3,4.0).> 7");
    s.tie(&tied);
    KVTList<int> l;
    KVTSet<int> set;
    KVTList<Pair> pairs;
    int i = 0;
    ASSERT_TRUE(KVT_read(s, l));
    EXPECT_EQ(counter.syncs, 1);
    ASSERT_TRUE(KVT_read(s, set) && KVT_read(s, pairs) && KVT_read(s, i));
    EXPECT_EQ(counter.syncs, 4);
    // The token readers called alone take one for each character they read
    // with formatted extraction: two for "<.", one for ",", two for ".>".
    std::istringstream tokens("<. , .>");
    tokens.tie(&tied);
    ListToken t = lt_error;
    input_ListToken(tokens, t);
    input_ListToken(tokens, t);
    input_ListToken(tokens, t);
    EXPECT_EQ(t, lt_close_list);
    EXPECT_EQ(counter.syncs, 9);
}

TEST(KVTReadSource, OneSentryPerReadLeavesPartialReadsAsTheyWere)
{
    // Reads one after another on one stream, each stopping where it did.
    std::istringstream s("<.1,2.>  <.3 , 4 .>x <.5,6.>");
    KVTList<int> a;
    KVTList<int> b;
    int i = 0;
    ASSERT_TRUE(KVT_read(s, a) && KVT_read(s, b));
    EXPECT_EQ(KVT_to_string(a) + KVT_to_string(b), "<.1,2.><.3,4.>");
    EXPECT_FALSE(KVT_read(s, i));
    EXPECT_EQ(s.rdstate(), std::ios::failbit);
    s.clear();
    EXPECT_EQ(s.get(), 'x');
    ASSERT_TRUE(KVT_read(s, a));
    EXPECT_EQ(KVT_to_string(a), "<.5,6.>");

    // Without skipws the blank after a separator is refused as the next
    // element, and stays unread, as a number's refusal leaves it.
    std::istringstream tight("<.1, 2.>");
    tight >> std::noskipws;
    EXPECT_FALSE(KVT_read(tight, a));
    tight.clear();
    EXPECT_EQ(tight.get(), ' ');

    // A stream already at its end after a whole value fails the next read
    // with eofbit and failbit, as a sentry does.
    std::istringstream ended("<.1.>");
    ASSERT_TRUE(KVT_read(ended, a));
    EXPECT_EQ(ended.rdstate(), std::ios::goodbit);
    EXPECT_FALSE(KVT_read(ended, a));
    EXPECT_EQ(ended.rdstate(), std::ios::eofbit | std::ios::failbit);
}

// The classic blanks, and the comma too.
class CommaIsBlank : public std::ctype<char> {
public:
    CommaIsBlank() : std::ctype<char>(table()) {}

private:
    static const mask* table()
    {
        static const std::vector<mask> t = [] {
            std::vector<mask> m(classic_table(), classic_table() + table_size);
            m[static_cast<unsigned char>(',')] |= space;
            return m;
        }();
        return t.data();
    }
};

TEST(KVTReadSource, TheBlanksOfTheStreamsLocaleAreSkippedBetweenTheTokens)
{
    // The comma, a blank here, is skipped before the list's next token, which
    // is then no separator: the list is refused with "2" taken as its token.
    const std::vector<std::string> forms = {"<.1,2.>", "<.1 2.>", "<.1.>", ",,<.,1.>"};
    for (const std::string& form : forms) {
        std::istringstream reference(form);
        KVT_impl::text_input in_place(form);
        // The locale owns its facets: the one made here goes with it.
        const std::locale commas(reference.getloc(), new CommaIsBlank);
        reference.imbue(commas);
        in_place.stream().imbue(commas);
        const Outcome expected = read_from(reference, KVTList<int>{9});
        EXPECT_EQ(read_from(in_place.stream(), KVTList<int>{9}), expected) << form;
    }
    std::istringstream s("<.1,2.>");
    s.imbue(std::locale(s.getloc(), new CommaIsBlank));
    const Outcome r = read_from(s, KVTList<int>{9});
    EXPECT_EQ(r, (Outcome{false, "<.9.>", std::ios::failbit, ".>"}));
    std::istringstream t(",<.1.>,");
    t.imbue(std::locale(t.getloc(), new CommaIsBlank));
    EXPECT_EQ(read_from(t, KVTList<int>{9}), (Outcome{true, "<.1.>", std::ios::goodbit, ","}));
}

} // namespace read_source
} // namespace
