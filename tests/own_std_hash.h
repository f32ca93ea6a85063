// Test support: a module's own std::hash of the runtime's types, deliberately unlike KVT_hash, and the checks
// that each side keeps its own.
#ifndef TESTS_OWN_STD_HASH_H
#define TESTS_OWN_STD_HASH_H

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/KVT_typs.h"

inline const char* KVT_mk_Tag_fun() { return "mk_Tag"; }
typedef KVTProduct2<KVT_string, int, KVT_mk_Tag_fun> Tag;

// Calls of the module's hashes below.
inline int own_hash_calls = 0;

// The module's hashes, as code written against the runtime's interface may
// define them: poor on purpose (a text hashes as its length, a character as
// its code's upper half, a container as its size), so that a result tells
// whose hash ran.
template <>
struct std::hash<KVT_string> {
    std::size_t operator()(const KVT_string& s) const noexcept
    {
        ++own_hash_calls;
        return s.KVT_f1.size();
    }
};

template <>
struct std::hash<KVT_char> {
    std::size_t operator()(const KVT_char& c) const noexcept
    {
        ++own_hash_calls;
        return static_cast<unsigned char>(c.KVT_f1) / 16U;
    }
};

template <class T>
struct std::hash<KVTList<T>> {
    std::size_t operator()(const KVTList<T>& l) const noexcept
    {
        ++own_hash_calls;
        return static_cast<std::size_t>(len(l));
    }
};

template <class T>
struct std::hash<KVTSet<T>> {
    std::size_t operator()(const KVTSet<T>& s) const noexcept
    {
        ++own_hash_calls;
        return s.size();
    }
};

template <class K, class V>
struct std::hash<KVTMap<K, V>> {
    std::size_t operator()(const KVTMap<K, V>& m) const noexcept
    {
        ++own_hash_calls;
        return m.size();
    }
};

template <>
struct std::hash<Tag> {
    std::size_t operator()(const Tag& t) const noexcept
    {
        ++own_hash_calls;
        return static_cast<std::size_t>(t.KVT_f2);
    }
};

// The standard unordered containers of the runtime's types hash with the
// module's std::hash.
inline void expect_standard_containers_use_the_modules_hash()
{
    own_hash_calls = 0;
    EXPECT_EQ(std::hash<KVT_string>{}(KVT_string("bolt")), 4U);
    EXPECT_EQ(std::hash<KVT_char>{}(KVT_char('\x35')), 3U);
    EXPECT_EQ(std::hash<KVTList<int>>{}(KVTList<int>{7, 8, 9}), 3U);
    EXPECT_EQ(std::hash<Tag>{}(Tag("bolt", 12)), 12U);
    EXPECT_EQ(own_hash_calls, 4);

    own_hash_calls = 0;
    const std::unordered_set<KVT_string> texts{
        KVT_string("ab"), KVT_string("ba"), KVT_string("nut"), KVT_string("ab")};
    EXPECT_EQ(texts.size(), 3U);
    std::unordered_set<KVT_char> characters;
    for (int c = 0; c < 256; ++c) {
        characters.insert(KVT_char(static_cast<char>(c)));
    }
    EXPECT_EQ(characters.size(), 256U);
    const std::unordered_set<KVTList<int>> lists{{1}, {1, 2}, {2, 1}, {1, 2}};
    EXPECT_EQ(lists.size(), 3U);
    const std::unordered_set<KVTSet<int>> sets{{1, 2}, {2, 1}, {3}};
    EXPECT_EQ(sets.size(), 2U);
    const std::unordered_map<KVTMap<int, int>, int> maps{{{{1, 1}}, 1}, {{{1, 2}}, 2}};
    EXPECT_EQ(maps.size(), 2U);
    const std::unordered_set<Tag> tags{Tag("a", 1), Tag("b", 1), Tag("a", 1)};
    EXPECT_EQ(tags.size(), 2U);
    EXPECT_GE(own_hash_calls, 4 + 256 + 4 + 3 + 2 + 3);
}

// The runtime's sets and maps and KVT_hash keep the runtime's hash: large
// sets and maps of every kind find their members, and the module's hashes
// are never called.
inline void expect_the_runtime_keeps_its_own_hash()
{
    own_hash_calls = 0;
    // KVT_hash tells apart texts of one length, characters of one upper half
    // and lists of one length, which the module's hashes do not.
    EXPECT_NE(KVT_hash{}(KVT_string("ab")), KVT_hash{}(KVT_string("ba")));
    EXPECT_NE(KVT_hash{}(KVT_char('\x30')), KVT_hash{}(KVT_char('\x31')));
    EXPECT_NE(KVT_hash{}(KVTList<int>{1, 2}), KVT_hash{}(KVTList<int>{2, 1}));

    KVTSet<KVT_string> texts;
    KVTSet<KVT_char> characters;
    KVTSet<KVTList<KVT_string>> lists;
    KVTSet<Tag> tags;
    KVTMap<KVT_string, Tag> by_name;
    for (int i = 0; i < 1000; ++i) {
        const KVT_string name(std::to_string(i));
        texts.insert(name);
        lists.insert(KVTList<KVT_string>{name, KVT_string("x")});
        tags.insert(Tag(name, i % 7));
        by_name.put(name, Tag(name, i));
    }
    for (int c = 0; c < 256; ++c) {
        characters.insert(KVT_char(static_cast<char>(c)));
    }
    EXPECT_EQ(texts.size(), 1000U);
    EXPECT_EQ(characters.size(), 256U);
    EXPECT_EQ(lists.size(), 1000U);
    EXPECT_EQ(tags.size(), 1000U);
    EXPECT_EQ(by_name.size(), 1000U);
    for (int i = 0; i < 1000; i += 37) {
        const KVT_string name(std::to_string(i));
        EXPECT_TRUE(texts.contains(name)) << i;
        EXPECT_TRUE(lists.contains(KVTList<KVT_string>{name, KVT_string("x")})) << i;
        EXPECT_FALSE(lists.contains(KVTList<KVT_string>{KVT_string("x"), name})) << i;
        EXPECT_TRUE(tags.contains(Tag(name, i % 7))) << i;
        EXPECT_FALSE(tags.contains(Tag(name, i % 7 + 1))) << i;
        EXPECT_TRUE(by_name.contains(name)) << i;
        EXPECT_EQ(by_name[name].KVT_f2, i);
    }
    for (const char* absent : {"-1", "1000", "01", "", "x"}) {
        EXPECT_FALSE(texts.contains(KVT_string(absent))) << absent;
        EXPECT_FALSE(by_name.contains(KVT_string(absent))) << absent;
    }
    for (int c = 0; c < 256; ++c) {
        EXPECT_TRUE(characters.contains(KVT_char(static_cast<char>(c)))) << c;
    }
    KVTSet<KVT_string> evens;
    for (int i = 0; i < 2000; i += 2) {
        evens.insert(KVT_string(std::to_string(i)));
    }
    EXPECT_EQ((texts * evens).size(), 500U);
    EXPECT_EQ((texts + evens).size(), 1500U);
    EXPECT_EQ((texts % evens).size(), 500U);
    EXPECT_TRUE(texts == KVTSet<KVT_string>(texts));
    EXPECT_EQ(own_hash_calls, 0);
}

#endif
