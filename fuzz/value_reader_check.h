// The value readers' properties over arbitrary bytes, shared by the value reader fuzz target and its replay
// test.
#ifndef FUZZ_VALUE_READER_CHECK_H
#define FUZZ_VALUE_READER_CHECK_H

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <type_traits>
#include <utility>

#include "core/KVT_typs.h"

namespace kvt_fuzz {

// The runtime's readers and forms beside the fuzzer's own for Probe.
using ::KVT_read;
using ::KVT_to_string;

// An element type of the fuzzer's own, with its own form "#n" and its own
// reader, found by argument-dependent lookup from inside the container
// readers. It counts its live instances, which must return to their number
// before each input once the input's values are gone.
struct Probe {
    int v = 0;
    static inline int live = 0;

    Probe() { ++live; }
    Probe(const Probe& o) : v(o.v) { ++live; }
    Probe& operator=(const Probe& o) = default;
    ~Probe() { --live; }
    bool operator==(const Probe& o) const { return v == o.v; }
};

inline std::string KVT_to_string(const Probe& p) { return "#" + KVT_to_string(p.v); }

inline bool KVT_read(std::istream& s, Probe& p)
{
    // cppcheck-suppress unreadVariable ; read into before it is looked at
    char hash = 0;
    int v = 0;
    if (!(s >> hash) || hash != '#' || !KVT_read(s, v)) {
        s.setstate(std::ios::failbit);
        return false;
    }
    p.v = v;
    return true;
}

inline const char* KVT_mk_Item_fun() { return "mk_Item"; }
inline const char* KVT_mk_Node_fun() { return "mk_Node"; }

typedef KVTProduct3<int, KVT_string, double, KVT_mk_Item_fun> Item;
typedef KVTProduct3<KVT_char, KVTList<bool>, KVTSet<int>, KVT_constructor_fun> Tuple;
typedef KVTProduct3<KVTList<Probe>, KVT_string, KVTSet<Probe>, KVT_mk_Node_fun> Node;

// Types that nest to any depth, for inputs deeper than the readers' limit: a
// record of one field holding a list of such records (two levels a record, so
// that an input of 4 KiB reaches past the default limit), a set of sets and a
// map to maps, the last two read and printed as the container they hold, as a
// module writes such types.
inline const char* KVT_b_fun() { return "b"; }
struct Branch : KVTProduct1<KVTList<Branch>, KVT_b_fun> {};

struct Nest {
    KVTSet<Nest> inner;
    bool operator==(const Nest& o) const { return inner == o.inner; }
};
inline std::string KVT_to_string(const Nest& n) { return KVT_to_string(n.inner); }
inline bool KVT_read(std::istream& s, Nest& n) { return ::KVT_read(s, n.inner); }

struct Chart {
    KVTMap<int, Chart> inner;
    bool operator==(const Chart& o) const { return inner == o.inner; }
};
inline std::string KVT_to_string(const Chart& c) { return KVT_to_string(c.inner); }
inline bool KVT_read(std::istream& s, Chart& c) { return ::KVT_read(s, c.inner); }

// Whether the runtime writes a T with `<<`: its class types. (For the
// scalars `<<` is the standard library's.)
template <class T, class = void>
struct streams : std::false_type {
};
template <class T>
struct streams<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<const T&>())>>
    : std::is_class<T> {
};

// The saved form, which the readers read back: what `<<` writes, and for the
// scalars and the fuzzer's own types, which have no `<<` of the runtime's,
// the same form as an element of a list.
template <class T>
std::string form(const T& v)
{
    if constexpr (streams<T>::value) {
        std::ostringstream o;
        o << v;
        return o.str();
    } else {
        return KVT_impl::saved_form(v);
    }
}

// How deeply a printed form nests: the most lists, sets, maps and records
// open at any point, counted as the readers count levels. Texts and
// characters are stepped over, so the brackets inside them do not count.
inline int form_depth(const std::string& f)
{
    int depth = 0;
    int deepest = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        const char next = i + 1 < f.size() ? f[i + 1] : '\0';
        if (c == '"') {
            // The text ends at the first `"` that no \ escapes.
            for (++i; i < f.size() && f[i] != '"'; ++i) {
                i += f[i] == '\\' ? 1 : 0;
            }
        } else if (c == '\'') {
            // 'c' or '\c': the closing apostrophe follows the one or two characters.
            i += next == '\\' ? 3 : 2;
        } else if (c == '{' || c == '[' || c == '(' || (c == '<' && next == '.')) {
            deepest = std::max(deepest, ++depth);
            i += c == '<' ? 1 : 0;
        } else if (c == '}' || c == ']' || c == ')' || (c == '.' && next == '>')) {
            --depth;
            i += c == '.' ? 1 : 0;
        }
    }
    return deepest;
}

// Sets the readers' depth limit for its lifetime, and puts back the one before.
class depth_limit {
public:
    explicit depth_limit(int levels) : before(KVT_read_depth_limit(levels)) {}
    depth_limit(const depth_limit&) = delete;
    depth_limit& operator=(const depth_limit&) = delete;
    ~depth_limit() { KVT_read_depth_limit(before); }

private:
    const int before;
};

// A value read from `text` (a form, or the default value when it does not read).
template <class T>
T made(const char* text)
{
    T v{};
    KVT_from_string(text, v);
    return v;
}

template <class T>
bool read_whole(const std::string& text, T& v)
{
    return KVT_from_string(text, v);
}

// The value that `f` reads as under the default limit, or `sentinel`.
template <class T>
T read_back_of(const std::string& f, const T& sentinel)
{
    const depth_limit standard(KVT_read_default_depth_limit);
    T v = sentinel;
    read_whole(f, v);
    return v;
}

// Equal, where equality can hold: not-a-number equals nothing.
template <class T>
bool same(const T& a, const T& b)
{
    return form(a).find("NAN") != std::string::npos || a == b;
}

// A value that one read accepted writes a saved form that reads back: to an
// equal value that writes the same. `exact` false checks that only from the
// second read on (the third read gives the second's value and form); every
// type is read with it true, reals included, since their saved digits read
// back as themselves.
//
// The value nests no deeper than the limit it was read under; its form reads
// with the limit right at its depth and is refused, keeping the value and
// every element as they were, with the limit one level lower.
template <class T>
std::string round_trip(const T& v, bool exact, const T& sentinel)
{
    const std::string f = form(v);
    const int depth = form_depth(f);
    if (depth > KVT_read_depth_limit()) {
        return "the value " + f + " nests deeper than the limit " + std::to_string(KVT_read_depth_limit());
    }
    T w = sentinel;
    if (!read_whole(f, w)) {
        return "the form " + f + " of an accepted value does not read back";
    }
    if (depth > 0) {
        const depth_limit at(depth);
        T x = sentinel;
        if (!read_whole(f, x) || form(x) != form(w)) {
            return "the form " + f + " does not read with the limit at its depth";
        }
        KVT_read_depth_limit(depth - 1);
        std::istringstream s(f);
        T y = sentinel;
        if (KVT_read(s, y) || !s.fail() || form(y) != form(sentinel)) {
            return "the form " + f + " reads, or changes the value, with the limit below its depth";
        }
    }
    if (exact && form(w) != f) {
        return "the form " + f + " reads back as " + form(w);
    }
    if (exact && !same(v, w)) {
        return "the form " + f + " reads back unequal";
    }
    T z = sentinel;
    if (!read_whole(form(w), z) || form(z) != form(w) || !same(w, z)) {
        return "the form " + f + " read again gives " + form(z) + " after " + form(w);
    }
    return "";
}

// A stream buffer that hands out one byte per refill, so that every look at
// the next character may have to refill.
class Trickle : public std::streambuf {
public:
    explicit Trickle(const std::string& text) : text(text) {}

protected:
    int_type underflow() override
    {
        if (at == text.size()) {
            return traits_type::eof();
        }
        one = text[at++];
        setg(&one, &one, &one + 1);
        return traits_type::to_int_type(one);
    }

private:
    const std::string& text;
    std::size_t at = 0;
    char one = 0;
};

// Reads values of type T one after another from `s` until one is refused or
// the input ends (at most 64), checking each read; `seen` gets the form of
// every accepted value and how the row ended.
template <class T>
std::string read_row(std::istream& s, bool exact, const T& sentinel, std::string& seen)
{
    const std::string kept = form(sentinel);
    for (int i = 0; i < 64; ++i) {
        T x = sentinel;
        if (!KVT_read(s, x)) {
            if (!s.fail()) {
                return "a refused read left failbit clear";
            }
            if (form(x) != kept) {
                return "a refused read changed the value to " + form(x);
            }
            seen += "|refused";
            return "";
        }
        if (s.fail()) {
            return "an accepted read set failbit";
        }
        std::string fault = round_trip(x, exact, sentinel);
        if (!fault.empty()) {
            return fault;
        }
        seen += "|" + form(x);
        if (s.eof()) {
            break;
        }
    }
    seen += "|ended";
    return "";
}

// Every property of reading `text` as a T under the depth limit `limit`: as
// a whole string, then as a row of values from one stream, and the same row
// from a stream buffer that hands out one byte at a time, which must read the
// same values. A string refused under a limit below the default is refused
// only for its depth: if it reads under the default limit, its value nests
// deeper than `limit`.
template <class T>
std::string check_type(
    const std::string& text, bool exact, const char* sentinel_form, int limit = KVT_read_default_depth_limit)
{
    const T sentinel = made<T>(sentinel_form);
    const depth_limit under(limit);
    {
        T v = sentinel;
        if (read_whole(text, v)) {
            std::string fault = round_trip(v, exact, sentinel);
            if (!fault.empty()) {
                return "whole string: " + fault;
            }
        } else if (form(v) != form(sentinel)) {
            return "a refused string changed the value to " + form(v);
        } else if (limit < KVT_read_default_depth_limit) {
            const T w = read_back_of(text, sentinel);
            if (form(w) != form(sentinel) && form_depth(form(w)) <= limit) {
                return "a string refused under the limit " + std::to_string(limit) + " reads as " + form(w)
                    + " under the default";
            }
        }
    }
    std::istringstream s(text);
    std::string seen;
    std::string fault = read_row(s, exact, sentinel, seen);
    if (!fault.empty()) {
        return "stream: " + fault;
    }
    Trickle buffer(text);
    std::istream t(&buffer);
    std::string trickled;
    fault = read_row(t, exact, sentinel, trickled);
    if (!fault.empty()) {
        return "one byte at a time: " + fault;
    }
    if (trickled != seen) {
        return "one byte at a time the row reads " + trickled + " instead of " + seen;
    }
    return "";
}

// The depth limit that the second byte picks for the types that nest to any
// depth: one of 0 to 7 below 128, the default from there on.
inline int picked_limit(std::uint8_t b) { return b < 128 ? b % 8 : KVT_read_default_depth_limit; }

// The types that nest to any depth (the first byte 18 to 21, modulo 22): the
// second byte picks the depth limit, the rest is the text.
inline std::string check_deep_types(int type, const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return "";
    }
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const int limit = picked_limit(data[1]);
    switch (type) {
    case 18: return check_type<Branch>(text, true, "b(<.b(<..>).>)", limit);
    case 19: return check_type<KVTList<Branch>>(text, true, "<.b(<..>).>", limit);
    case 20: return check_type<Nest>(text, true, "{{},{{}}}", limit);
    default: return check_type<Chart>(text, true, "[1+>[2+>[]],3+>[]]", limit);
    }
}

// The saved forms, written by `<<` and read by `>>`, of values decoded from
// the bytes rather than read: texts of any bytes, characters, every double,
// float and long double (NaNs, infinities, subnormals, zeros of both signs),
// in lists, sets, maps and records nested to four levels of their own kind.
inline const char* KVT_mk_Leaf_fun() { return "mk_Leaf"; }
inline const char* KVT_mk_Bough_fun() { return "mk_Bough"; }
typedef KVTProduct4<KVT_string, KVT_char, double, float, KVT_mk_Leaf_fun> Leaf;
struct Bough : KVTProduct5<KVT_string, KVTList<Leaf>, KVTSet<KVT_string>, KVTMap<KVT_string, long double>,
                   KVTList<Bough>, KVT_mk_Bough_fun> {};

// Hands out the bytes one by one, then zeros; `nan` says whether a decoded
// real is not a number, where `==` cannot hold.
class Decoder {
public:
    Decoder(const std::uint8_t* data, std::size_t size) : at(data), left(size) {}

    bool empty() const { return left == 0; }
    std::uint8_t byte()
    {
        if (left == 0) {
            return 0;
        }
        --left;
        return *at++;
    }
    template <class Bits>
    Bits bits()
    {
        Bits b = 0;
        for (std::size_t i = 0; i < sizeof b; ++i) {
            b = static_cast<Bits>(b << 8 | byte());
        }
        return b;
    }

    KVT_string text()
    {
        std::string t;
        for (int n = byte() % 24; n > 0; --n) {
            t += static_cast<char>(byte());
        }
        return t;
    }

    // A bit pattern, a ratio of small numbers (six digits hold few of them),
    // or a value at an edge of the type.
    template <class R, class Bits>
    R real()
    {
        R r = 0;
        switch (byte() % 4) {
        case 0: {
            const auto b = bits<Bits>();
            std::memcpy(&r, &b, sizeof r);
            break;
        }
        case 1: r = static_cast<R>(static_cast<std::int8_t>(byte())) / static_cast<R>(byte() % 99 + 1); break;
        case 2: r = edge<R>(byte()); break;
        default:
            r = std::ldexp(static_cast<R>(bits<std::uint16_t>() | 1U), static_cast<int>(byte()) - 160);
            break;
        }
        nan = nan || std::isnan(r);
        return r;
    }

    // A long double of 64 significant bits at any exponent, subnormals,
    // zeros and infinities among them: every bit pattern would hold encodings
    // that no arithmetic makes.
    long double long_real()
    {
        const auto significand = static_cast<long double>(bits<std::uint64_t>() | 1ULL << 63);
        const int exponent = static_cast<int>(bits<std::uint16_t>() % 32900) - 16520;
        const long double r = std::ldexp(byte() % 2 != 0 ? -significand : significand, exponent);
        const long double v = byte() % 8 == 0 ? edge<long double>(byte()) : r;
        nan = nan || std::isnan(v);
        return v;
    }

    Leaf leaf()
    {
        KVT_string t = text();
        const KVT_char c(static_cast<char>(byte()));
        const auto d = real<double, std::uint64_t>();
        const auto f = real<float, std::uint32_t>();
        return Leaf(t, c, d, f);
    }

    Bough bough(int depth)
    {
        Bough b;
        b.KVT_f1 = text();
        for (int n = byte() % 4; n > 0; --n) {
            b.KVT_f2 = KVTList<Leaf>(leaf(), b.KVT_f2);
        }
        for (int n = byte() % 4; n > 0; --n) {
            b.KVT_f3.insert(text());
        }
        for (int n = byte() % 3; n > 0; --n) {
            const KVT_string k = text();
            b.KVT_f4.put(k, long_real());
        }
        for (int n = depth < 4 ? byte() % 3 : 0; n > 0 && !empty(); --n) {
            b.KVT_f5 = KVTList<Bough>(bough(depth + 1), b.KVT_f5);
        }
        return b;
    }

    bool nan = false;

private:
    template <class R>
    static R edge(std::uint8_t which)
    {
        using limits = std::numeric_limits<R>;
        const R edges[] = {limits::denorm_min(), limits::min(), limits::max(), limits::epsilon(), R(0),
            limits::infinity(), limits::quiet_NaN(), R(0.1), R(1) / R(3), R(123456), R(1234567), R(1e-5)};
        const R r = edges[which % std::size(edges)];
        return which & 0x80 ? -r : r;
    }

    const std::uint8_t* at;
    std::size_t left;
};

// The boughs decoded from the bytes, as one list, are written with `<<` and
// read with `>>`: the whole form reads, to a value `==` to the one written
// where no real is NaN, which writes the same saved form and the same
// KVT_to_string form. The form differs from KVT_to_string's only where a
// text holds `"` or `\`, or a real's six digits do not hold it.
inline std::string check_saved_forms(const std::uint8_t* data, std::size_t size)
{
    Decoder in(data, size);
    KVTList<Bough> v;
    while (!in.empty()) {
        v = KVTList<Bough>(in.bough(0), v);
    }
    const std::string f = form(v);
    std::istringstream s(f);
    KVTList<Bough> w;
    if (!(s >> w) || s.peek() != std::char_traits<char>::eof()) {
        return "the saved form " + f + " does not read back whole";
    }
    if (!in.nan && !(w == v)) {
        return "the saved form " + f + " reads back unequal, as " + form(w);
    }
    if (form(w) != f) {
        return "the saved form " + f + " reads back as " + form(w);
    }
    if (KVT_to_string(w) != KVT_to_string(v)) {
        return "the saved form " + f + " reads back as a value of the text form " + KVT_to_string(w);
    }
    return "";
}

// The first byte from which an input decodes values for check_saved_forms.
// No saved input began with one of these bytes before they took this meaning.
constexpr std::uint8_t saved_forms_first_byte = 224;

// The first byte picks the type, modulo 22, or from saved_forms_first_byte on
// the values decoded from the rest for check_saved_forms; for the types 0 to
// 17 the rest is the text to read, under the default depth limit.
inline std::string check_value_readers(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return "";
    }
    if (data[0] >= saved_forms_first_byte) {
        const std::string fault = check_saved_forms(data + 1, size - 1);
        return fault.empty() ? "" : "saved forms: " + fault;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int live = Probe::live;
    std::string fault;
    const int type = data[0] % 22;
    switch (type) {
    case 0: fault = check_type<int>(text, true, "-7"); break;
    case 1: fault = check_type<long long>(text, true, "-7"); break;
    case 2: fault = check_type<unsigned char>(text, true, "7"); break;
    case 3: fault = check_type<double>(text, true, "-7.50000"); break;
    case 4: fault = check_type<float>(text, true, "-7.50000"); break;
    case 5: fault = check_type<bool>(text, true, "true"); break;
    case 6: fault = check_type<char>(text, true, "'\\n'"); break;
    case 7: fault = check_type<KVT_string>(text, true, "\"kept\""); break;
    case 8: fault = check_type<KVTList<int>>(text, true, "<.1,2.>"); break;
    case 9: fault = check_type<KVTSet<KVT_char>>(text, true, "{'a','\\''}"); break;
    case 10: fault = check_type<KVTList<KVTSet<KVTList<int>>>>(text, true, "<.{<.1.>,<..>}.>"); break;
    case 11: fault = check_type<Item>(text, true, "mk_Item(1,\"x\",2.50000)"); break;
    case 12: fault = check_type<KVTList<Item>>(text, true, "<.mk_Item(1,\"x\",2.50000).>"); break;
    case 13: fault = check_type<KVTSet<KVTList<KVT_string>>>(text, true, "{<.\"a\".>}"); break;
    case 14: fault = check_type<Tuple>(text, true, "('c',<.true.>,{1})"); break;
    case 15: fault = check_type<KVTList<Probe>>(text, true, "<.#1.>"); break;
    case 16: fault = check_type<KVTSet<KVTList<Probe>>>(text, true, "{<.#1.>}"); break;
    case 17: fault = check_type<KVTList<Node>>(text, true, "<.mk_Node(<.#1.>,\"n\",{#2}).>"); break;
    default: fault = check_deep_types(type, data, size); break;
    }
    if (fault.empty() && Probe::live != live) {
        fault = "elements leaked: " + std::to_string(Probe::live - live);
    }
    return fault.empty() ? "" : "type " + std::to_string(type) + ": " + fault;
}

} // namespace kvt_fuzz

#endif
