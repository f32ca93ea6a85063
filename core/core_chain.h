// Chains of nodes linked through `next`: the copy that list concatenation and set copies share.
#ifndef CORE_CHAIN_H
#define CORE_CHAIN_H

namespace KVT_impl {

// A new chain of copies of the nodes from `first` (not null), made by each
// node's `cp` and linked in the same order; returns its first node and sets
// `last` to its last, whose `next` is null. If a copy fails, `release(head)`
// releases the copies made so far (linked and ended by null) and the exception
// goes on.
// `made(copy, original)` is called on each copy as it is made.
template <class Node, class Release, class Made>
Node* copy_chain(Node* first, Node*& last, Release release, Made made)
{
    Node* head = first->cp();
    made(head, first);
    Node* tail = head;
    try {
        for (Node* p = first->next; p != nullptr; p = p->next) {
            Node* c = p->cp();
            made(c, p);
            tail->next = c;
            tail = c;
        }
    } catch (...) {
        tail->next = nullptr;
        release(head);
        throw;
    }
    tail->next = nullptr;
    last = tail;
    return head;
}

template <class Node, class Release>
Node* copy_chain(Node* first, Node*& last, Release release)
{
    return copy_chain(first, last, release, [](Node*, Node*) {});
}

} // namespace KVT_impl

#endif
