// Typed sets over the set core, the quantifier `alls`, and the set punctuation tokens.
#ifndef KVT_SET_H
#define KVT_SET_H

#include <cstddef>
#include <initializer_list>
#include <istream>
#include <string>

#include "core/KVT_hash.h"
#include "core/KVT_iter.h"
#include "core/core_KVT.h"
#include "core/core_set.h"

namespace KVT_impl {

// The hash of `v` in `h`; false when hashing it failed.
template <class T>
bool try_hash(const T& v, std::size_t& h) noexcept
{
    try {
        h = hash_of(v);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace KVT_impl

// A set node owning one element of type T (which needs `==` and copying). When
// std::hash<T> is usable the node has its element's hash, and sets of it are
// indexed once they are large. A class derived from it that gives `eq`
// another meaning overrides `hash` too.
template <class T>
class KVTSetNode : public core_sn {
public:
    T hd;

    // The element is copied in, as a set node's published constructor takes it.
    explicit KVTSetNode(const T& h) : hd(h) {} // NOLINT(modernize-pass-by-value)
    bool eq(core_sn* y) const override { return hd == static_cast<KVTSetNode*>(y)->hd; }
    core_sn* cp() override { return new KVTSetNode(hd); }
    void del() override { delete this; }
    bool hash(std::size_t& h) const override
    {
        if constexpr (KVT_impl::hashable<T>::value) {
            h = KVT_impl::hash_of(hd);
            return true;
        } else {
            static_cast<void>(h);
            return false;
        }
    }
};

// A set of T: the core set with nodes of type KVTSetNode<T>. It owns its chain,
// copies deeply and releases its nodes when it goes away. Beside the core's
// pointer forms (`a + &b` gives a new `core_set*` that the caller deletes),
// the comparisons and the algebra take typed sets by reference and return
// results by value (`a + b` gives a KVTSet<T>). Iteration follows the
// enumeration order and yields references to the elements in their nodes.
template <class T>
class KVTSet : public core_set {
public:
    using value_type = T;
    using const_iterator = KVT_chain_iterator<KVTSetNode<T>, T>;
    using iterator = const_iterator;

    constexpr KVTSet() noexcept = default;
    explicit KVTSet(core_set&& s) noexcept : core_set(static_cast<core_set&&>(s)) {}
    // As if each item were inserted in written order: {1, 2, 3, 2} enumerates
    // 3, 2, 1, and the node made for the repeated 2 is released.
    KVTSet(std::initializer_list<T> items)
    {
        for (const T& x : items) {
            insert(x);
        }
    }

    using core_set::insert;
    // Inserts a new node holding a copy of `v` when `v` is not present; looks
    // first, so nothing is made or copied for a value that is.
    void insert(const T& v)
    {
        if constexpr (KVT_impl::hashable<T>::value) {
            std::size_t h = 0;
            const KVT_impl::set_index* ix = live_index();
            if (KVT_INDEXED(ix) && KVT_impl::try_hash(v, h)) {
                if (ix->find(h, same_as(v)) == nullptr) {
                    link_absent(new KVTSetNode<T>(v), h);
                }
                return;
            }
        }
        if (!linear_contains(v)) {
            link_absent(new KVTSetNode<T>(v));
        }
    }
    // Membership of the value `v`.
    bool contains(const T& v) const
    {
        if constexpr (KVT_impl::hashable<T>::value) {
            std::size_t h = 0;
            const KVT_impl::set_index* ix = live_index();
            if (KVT_INDEXED(ix) && KVT_impl::try_hash(v, h)) {
                return ix->find(h, same_as(v)) != nullptr;
            }
        }
        return linear_contains(v);
    }

    using core_set::operator==;
    using core_set::operator!=;
    using core_set::operator<=;
    using core_set::operator<;
    using core_set::operator*;
    using core_set::operator+;
    using core_set::operator%;
    bool operator==(const KVTSet& y) const { return count == y.count && is_subset_of(y); }
    bool operator!=(const KVTSet& y) const { return !(*this == y); }
    bool operator<=(const KVTSet& y) const { return count <= y.count && is_subset_of(y); }
    bool operator<(const KVTSet& y) const { return count < y.count && is_subset_of(y); }
    KVTSet operator*(const KVTSet& y) const { return KVTSet(intersection(y)); }
    KVTSet operator+(const KVTSet& y) const { return KVTSet(set_union(y)); }
    KVTSet operator%(const KVTSet& y) const { return KVTSet(difference(y)); }

    const_iterator begin() const noexcept { return const_iterator(first); }
    const_iterator end() const noexcept { return const_iterator(); }

    // The number of elements, as card(s) gives it.
    std::size_t size() const noexcept { return static_cast<std::size_t>(count); }
    bool empty() const noexcept { return count == 0; }
    // Removes the element `e` with `v == e`, keeping the order of the others,
    // and returns whether there was one. `v` may be that element itself.
    bool erase(const T& v)
    {
        core_sn* before = nullptr;
        for (core_sn* p = first; p != nullptr; before = p, p = p->next) {
            if (v == static_cast<KVTSetNode<T>*>(p)->hd) {
                if (before == nullptr) {
                    remove_first();
                } else {
                    remove_next(before);
                }
                return true;
            }
        }
        return false;
    }

private:
    // Compares as a probe node for `v` would: `v` on the left of `==`.
    static auto same_as(const T& v)
    {
        return [&v](core_sn* n) { return v == static_cast<KVTSetNode<T>*>(n)->hd; };
    }
    bool linear_contains(const T& v) const
    {
        for (const core_sn* n = first; n != nullptr; n = n->next) {
            if (v == static_cast<const KVTSetNode<T>*>(n)->hd) {
                return true;
            }
        }
        return false;
    }
};

// "{e1,e2,...}" in enumeration order, "{}" when empty: the punctuation that
// input_SetToken reads. Appended to `out`.
template <class T>
void KVT_append_text(std::string& out, const KVTSet<T>& s)
{
    KVT_impl::append_elements(out, s, "{", "}");
}

template <class T>
std::string KVT_to_string(const KVTSet<T>& s)
{
    std::string r;
    KVT_append_text(r, s);
    return r;
}

// True when `pred` holds for every element, tested in enumeration order; stops
// at the first element for which it is false.
template <class T>
bool alls(bool (*pred)(T), const KVTSet<T>& s)
{
    return KVT_impl::all_in(pred, s);
}

// The same for any callable taking a T (by value or by const reference), such
// as a lambda with captures. The callable is used in place, never copied.
template <class Pred, class T>
bool alls(Pred&& pred, const KVTSet<T>& s)
{
    return KVT_impl::all_in(pred, s);
}

// Builds the index set {1, ..., n} (empty for n <= 0). Its members are distinct
// by construction, so they are linked without a membership test: the same chain
// as inserting 1 to n, enumerated n first, in linear time.
KVTSet<int> KVT_index_set(int n);

extern template class KVTSetNode<int>;
extern template class KVTSet<int>;
extern template bool alls<int>(bool (*)(int), const KVTSet<int>&);

// Set punctuation: "{", "}" and ",".
enum SetToken { st_error = 0, st_open_set = 1, st_close_set = 2, st_enumeration_separator = 3 };

void input_SetToken(std::istream& s, SetToken& t);

#endif
