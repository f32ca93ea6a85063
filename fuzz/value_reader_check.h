// The value readers' properties over arbitrary bytes, shared by the value reader fuzz target and its replay
// test.
#ifndef FUZZ_VALUE_READER_CHECK_H
#define FUZZ_VALUE_READER_CHECK_H

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>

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

// The text form; the integer widths and float without a form of their own
// print in decimal and in the real form.
template <class T>
std::string form(const T& v)
{
    return KVT_to_string(v);
}
inline std::string form(long long v) { return std::to_string(v); }
inline std::string form(unsigned char v) { return std::to_string(v); }
inline std::string form(float v) { return KVT_double_to_string(v); }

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

// Equal, where equality can hold: not-a-number equals nothing.
template <class T>
bool same(const T& a, const T& b)
{
    return form(a).find("NAN") != std::string::npos || a == b;
}

// A value that one read accepted prints a form that reads back: to an equal
// value that prints the same. A value with reals reads back as the nearest
// value to its printed digits, which for a deep subnormal may print one digit
// off; so `exact` is false for them, and for them the form and the value
// must hold from the second read on. That holds for every value: the third
// read gives the second's value and form.
template <class T>
std::string round_trip(const T& v, bool exact, const T& sentinel)
{
    const std::string f = form(v);
    T w = sentinel;
    if (!read_whole(f, w)) {
        return "the form " + f + " of an accepted value does not read back";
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

// Every property of reading `text` as a T: as a whole string, then as a row
// of values from one stream, and the same row from a stream buffer that
// hands out one byte at a time, which must read the same values.
template <class T>
std::string check_type(const std::string& text, bool exact, const char* sentinel_form)
{
    const T sentinel = made<T>(sentinel_form);
    {
        T v = sentinel;
        if (read_whole(text, v)) {
            std::string fault = round_trip(v, exact, sentinel);
            if (!fault.empty()) {
                return "whole string: " + fault;
            }
        } else if (form(v) != form(sentinel)) {
            return "a refused string changed the value to " + form(v);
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

// The first byte picks the type, the rest is the text to read.
inline std::string check_value_readers(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return "";
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int live = Probe::live;
    std::string fault;
    switch (data[0] % 18) {
    case 0: fault = check_type<int>(text, true, "-7"); break;
    case 1: fault = check_type<long long>(text, true, "-7"); break;
    case 2: fault = check_type<unsigned char>(text, true, "7"); break;
    case 3: fault = check_type<double>(text, false, "-7.50000"); break;
    case 4: fault = check_type<float>(text, false, "-7.50000"); break;
    case 5: fault = check_type<bool>(text, true, "true"); break;
    case 6: fault = check_type<char>(text, true, "'\\n'"); break;
    case 7: fault = check_type<KVT_string>(text, true, "\"kept\""); break;
    case 8: fault = check_type<KVTList<int>>(text, true, "<.1,2.>"); break;
    case 9: fault = check_type<KVTSet<KVT_char>>(text, true, "{'a','\\''}"); break;
    case 10: fault = check_type<KVTList<KVTSet<KVTList<int>>>>(text, true, "<.{<.1.>,<..>}.>"); break;
    case 11: fault = check_type<Item>(text, false, "mk_Item(1,\"x\",2.50000)"); break;
    case 12: fault = check_type<KVTList<Item>>(text, false, "<.mk_Item(1,\"x\",2.50000).>"); break;
    case 13: fault = check_type<KVTSet<KVTList<KVT_string>>>(text, true, "{<.\"a\".>}"); break;
    case 14: fault = check_type<Tuple>(text, true, "('c',<.true.>,{1})"); break;
    case 15: fault = check_type<KVTList<Probe>>(text, true, "<.#1.>"); break;
    case 16: fault = check_type<KVTSet<KVTList<Probe>>>(text, true, "{<.#1.>}"); break;
    default: fault = check_type<KVTList<Node>>(text, true, "<.mk_Node(<.#1.>,\"n\",{#2}).>"); break;
    }
    if (fault.empty() && Probe::live != live) {
        fault = "elements leaked: " + std::to_string(Probe::live - live);
    }
    return fault.empty() ? "" : "type " + std::to_string(data[0] % 18) + ": " + fault;
}

} // namespace kvt_fuzz

#endif
