// Test support: the check of a refused read, with what the stream holds afterwards, shared by the reader
// tests.
#ifndef TESTS_READ_REFUSAL_H
#define TESTS_READ_REFUSAL_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <ios>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "core/KVT_read.h"

// The state a refusal leaves: failbit, with eofbit when the reader met the
// end of the input.
constexpr std::ios_base::iostate refused = std::ios_base::failbit;
constexpr std::ios_base::iostate refused_at_end = std::ios_base::failbit | std::ios_base::eofbit;

// A form that does not read, with what the stream holds after the refusal:
// the characters left unread and the state. A form holding blanks reads
// otherwise under noskipws, so it also says what is left then.
struct Refusal {
    const char* form;
    const char* rest;
    std::ios_base::iostate state = refused;
    const char* rest_noskipws = nullptr;
    std::ios_base::iostate state_noskipws = refused;
};

// Whether `>>` reads a T: the runtime's class types have one that reads
// through KVT_read (for the scalars `>>` is the standard library's).
template <class T, class = void>
struct has_reader_operator : std::false_type {
};
template <class T>
struct has_reader_operator<T, std::void_t<decltype(std::declval<std::istream&>() >> std::declval<T&>())>>
    : std::is_class<T> {
};

inline std::string unread(std::istream& s)
{
    return std::string(std::istreambuf_iterator<char>(s.rdbuf()), std::istreambuf_iterator<char>());
}

// `r.form` is refused as a T: as a whole string, and from a stream with and
// without skipws through KVT_read and, for the runtime's class types, `>>`;
// the value stays `before` and the stream holds what `r` says.
template <class T>
void expect_refused(const Refusal& r, const T& before)
{
    const std::string was = KVT_to_string(before);
    T v = before;
    EXPECT_FALSE(KVT_from_string(r.form, v)) << r.form;
    EXPECT_EQ(KVT_to_string(v), was) << r.form;
    const bool blanks = std::string(r.form).find_first_of(" \t\n") != std::string::npos;
    ASSERT_EQ(blanks, r.rest_noskipws != nullptr)
        << r.form << ": a form with blanks says what noskipws leaves";
    for (const bool skip : {true, false}) {
        const std::string where = std::string(r.form) + (skip ? " (skipws)" : " (noskipws)");
        const char* const rest = skip || !blanks ? r.rest : r.rest_noskipws;
        const std::ios_base::iostate state = skip || !blanks ? r.state : r.state_noskipws;
        std::istringstream s(r.form);
        if (!skip) {
            s.unsetf(std::ios_base::skipws);
        }
        EXPECT_FALSE(KVT_read(s, v)) << where;
        EXPECT_EQ(s.rdstate(), state) << where;
        EXPECT_EQ(unread(s), rest) << where;
        EXPECT_EQ(KVT_to_string(v), was) << where;
        if constexpr (has_reader_operator<T>::value) {
            std::istringstream o(r.form);
            o.flags(s.flags());
            EXPECT_TRUE((o >> v).fail()) << where << " with >>";
            EXPECT_EQ(o.rdstate(), state) << where << " with >>";
            EXPECT_EQ(unread(o), rest) << where << " with >>";
            EXPECT_EQ(KVT_to_string(v), was) << where << " with >>";
        }
    }
}

template <class T>
void expect_refused_all(std::initializer_list<Refusal> rows, const T& before)
{
    for (const Refusal& r : rows) {
        expect_refused(r, before);
    }
}

#endif
