#pragma once

namespace quorvel {

class QVCallinglist;

// A holder's way to the caller-list store: a given store, or the shared one looked up at each
// use, so that an object made at start-up does not open (or create) the file before it needs it.
// Used like a pointer; empty when there is no store (or the shared file cannot be opened).
class CallinglistRef
{
public:
    CallinglistRef(QVCallinglist *store = nullptr) : m_store(store) {}
    static CallinglistRef shared();

    QVCallinglist *get() const;
    QVCallinglist *operator->() const { return get(); }
    QVCallinglist &operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    QVCallinglist *m_store = nullptr;
    bool m_shared = false;
};

} // namespace quorvel
