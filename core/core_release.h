// The queue through which a release that starts while another runs hands its dead nodes to the running one.
#ifndef CORE_RELEASE_H
#define CORE_RELEASE_H

namespace KVT_impl {

// Dead nodes of one kind (list or set nodes), linked through their `next`,
// waiting for the release that runs on this thread to destroy them, and the
// flag that says whether one runs. Queueing allocates nothing, so a release
// needs no storage at any depth. One queue per thread and kind of node.
template <class Node>
class release_queue {
public:
    constexpr release_queue() noexcept = default;

    // Releases the dead chain from `head`. While another release runs on the
    // thread, this one destroys nothing: it queues the chain from `head` to
    // `last(head)` for the running one. Otherwise it becomes the running
    // release: `destroy_chain(head)` destroys its own chain front to back, then
    // `destroy` ends every node queued meanwhile, in queue order, which may
    // queue more. The stack stays the same whatever the nesting.
    template <class Last, class DestroyChain, class Destroy>
    void release(Node* head, Last last, DestroyChain destroy_chain, Destroy destroy) noexcept
    {
        if (running_) {
            push(head, last(head));
            return;
        }
        running_ = true;
        destroy_chain(head);
        for (Node* p = pop(); p != nullptr; p = pop()) {
            destroy(p);
        }
        running_ = false;
    }

private:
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

    // Whether a release of this kind of node runs on the thread.
    bool running_ = false;
    Node* first_ = nullptr;
    Node* last_ = nullptr;
};

} // namespace KVT_impl

#endif
