// The queue through which a release that starts while another runs hands its dead nodes to the running one.
#ifndef CORE_RELEASE_H
#define CORE_RELEASE_H

namespace KVT_impl {

// Dead nodes of one kind (list or set nodes), linked through their `next`,
// waiting for the release that runs on this thread to destroy them. Pushing
// and popping allocate nothing, so a release needs no storage at any depth.
template <class Node>
class release_queue {
public:
    // Whether a release of this kind of node runs on the thread.
    bool running = false;

    constexpr release_queue() noexcept = default;

    // Appends the chain from `head` to `last`, which is linked through `next`.
    void push(Node* head, Node* last) noexcept
    {
        last->next = nullptr;
        if (first_ == nullptr) {
            first_ = head;
        } else {
            last_->next = head;
        }
        last_ = last;
    }
    // The next waiting node; null when none waits.
    Node* pop() noexcept
    {
        Node* p = first_;
        if (p != nullptr) {
            first_ = p->next;
        }
        return p;
    }

private:
    Node* first_ = nullptr;
    Node* last_ = nullptr;
};

} // namespace KVT_impl

#endif
