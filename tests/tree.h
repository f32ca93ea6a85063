// Test support: a tree whose children are a list of trees, counting its instances, with a linear text form.
#ifndef TESTS_TREE_H
#define TESTS_TREE_H

#include <string>
#include <utility>
#include <vector>

#include "core/KVT_list.h"

// Each tree holds its children's list, which shares their nodes; copying a
// tree shares them too. `live` counts the instances, and while `log` is set
// each destroyed tree appends its label to it. Equality compares the children.
struct Tree {
    KVTList<Tree> kids;
    int label = 0;

    static inline long live = 0;
    static inline std::vector<int>* log = nullptr;

    Tree() { ++live; }
    explicit Tree(int l, KVTList<Tree> k = KVTList<Tree>()) : kids(std::move(k)), label(l) { ++live; }
    Tree(const Tree& o) : kids(o.kids), label(o.label) { ++live; }
    Tree& operator=(const Tree&) = default;
    ~Tree()
    {
        --live;
        if (log != nullptr) {
            log->push_back(label);
        }
    }
    bool operator==(const Tree& o) const { return kids == o.kids; }
};

// The text form appends in place, so a tree nested n deep prints in time linear in n.
inline void KVT_append_text(std::string& out, const Tree& t) { KVT_append_text(out, t.kids); }

inline std::string KVT_to_string(const Tree& t)
{
    std::string s;
    KVT_append_text(s, t);
    return s;
}

#endif
