// Forward iterators over list, set and map chains, and the walks that quantify over them and print them.
#ifndef KVT_ITER_H
#define KVT_ITER_H

#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>

#include "core/core_KVT.h"

// Walks a chain of typed nodes (KVTListNode<T>, KVTSetNode<T> or
// KVTMapNode<K, V>) along `next` and yields a reference to the element (a
// map's pair) held in each node. It holds a plain pointer to the node:
// iterating copies no element and changes no count. An iterator stays valid
// while its node is held, by the list, set or map it came from or by any list
// that shares the node; a set's or a map's iterators end with it or with the
// removal of their node.
template <class Node, class T>
class KVT_chain_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    constexpr KVT_chain_iterator() noexcept = default;
    // At `p`, a node of the chain taken as a Node; null is the end.
    template <class Link>
    explicit KVT_chain_iterator(const Link* p) noexcept : node(static_cast<const Node*>(p))
    {
    }

    reference operator*() const noexcept { return node->hd; }
    pointer operator->() const noexcept { return &node->hd; }
    KVT_chain_iterator& operator++() noexcept
    {
        node = static_cast<const Node*>(node->next);
        return *this;
    }
    KVT_chain_iterator operator++(int) noexcept
    {
        KVT_chain_iterator r = *this;
        ++*this;
        return r;
    }
    bool operator==(const KVT_chain_iterator& y) const noexcept { return node == y.node; }
    bool operator!=(const KVT_chain_iterator& y) const noexcept { return node != y.node; }

private:
    const Node* node = nullptr;
};

namespace KVT_impl {

// The instance of the class template C that X is or derives from
// (`base_instance<KVTList, Account>::type` is KVTList<Transaction> for a
// `struct Account : KVTList<Transaction>`); no `type` for a type that is no
// class or has no such base, or more than one. The runtime's own operators and
// functions beyond the core contract take the whole container type, a
// parameter constrained by this, so that a module's function or template for
// the instance itself is more specialised and is chosen over them.
template <template <class...> class C, class... A>
C<A...> instance_base(const C<A...>*);

template <template <class...> class C, class X, class = void>
struct base_instance {
};
template <template <class...> class C, class X>
struct base_instance<C, X,
    std::enable_if_t<std::is_class<X>::value,
        std::void_t<decltype(KVT_impl::instance_base<C>(static_cast<const X*>(nullptr)))>>> {
    using type = decltype(KVT_impl::instance_base<C>(static_cast<const X*>(nullptr)));
};

template <template <class...> class C, class X, class = void>
struct has_base_instance : std::false_type {
};
template <template <class...> class C, class X>
struct has_base_instance<C, X, std::void_t<typename base_instance<C, X>::type>> : std::true_type {
};

// Whether `pred` holds for every element of `r`, in its iteration order,
// stopping at the first element for which it is false: the one walk behind
// every form of `alls`. The element is handed over as the node's own const T&;
// a predicate that takes T by value gets its copy. An explicit loop: std::all_of
// promises neither the order of the applications nor that `pred` is not copied.
template <class Pred, class Range>
bool all_in(Pred& pred, const Range& r)
{
    for (const auto& x : r) { // NOLINT(readability-use-anyofallof)
        if (!pred(x)) {
            return false;
        }
    }
    return true;
}

// Appends `open`, the forms that `tag` selects of the elements of `r` in
// iteration order separated by ",", and `close`: the form of a list or a set.
template <class Tag, class Range>
void append_elements(Tag tag, std::string& out, const Range& r, const char* open, const char* close)
{
    out += open;
    auto x = r.begin();
    const auto end = r.end();
    if (x != end) {
        append_text(tag, out, *x);
        while (++x != end) {
            out += ',';
            append_text(tag, out, *x);
        }
    }
    out += close;
}

} // namespace KVT_impl

#endif
