// SPDX-License-Identifier: MIT
// Test support: observes the array allocations (new[] / delete[]) of the whole program,
// and the over-aligned ones.
#ifndef NORVALIN_TESTS_SUPPORT_ALLOCATIONS_H
#define NORVALIN_TESTS_SUPPORT_ALLOCATIONS_H

namespace norvalin_test {

/// While alive, counts the calls of operator new[] and operator delete[] (and of scalar
/// operator new, separately) and remembers
/// the pointers released; it can make the next operator new[], or the k-th allocation of
/// any kind, throw std::bad_alloc.
/// Matrix buffers are allocated with new[], so this shows which buffers an operation
/// allocates and releases. One instance at a time.
///
/// Whether or not an instance is alive, every block from operator new[] starts filled
/// with the byte 0xa5, so elements that are read before anything wrote them show.
class ArrayAllocations {
  public:
    ArrayAllocations();
    ~ArrayAllocations();
    ArrayAllocations(const ArrayAllocations&) = delete;
    ArrayAllocations& operator=(const ArrayAllocations&) = delete;

    /// Calls of operator new[] so far (including one made to fail).
    int allocations() const;
    /// Calls of operator new and operator new[] so far: every heap allocation made
    /// through the C++ allocation functions, of any type.
    int allocations_of_any_kind() const;
    /// Calls of operator delete[] with a non-null pointer so far.
    int releases() const;
    /// True when `p` was passed to operator delete[].
    bool released(const void* p) const;
    /// The next call of operator new[] throws std::bad_alloc.
    void fail_next();
    /// Call k (0 for the next) of operator new or operator new[] from now on throws
    /// std::bad_alloc; the others succeed.
    void fail_at(int k);
    /// Blocks allocated (operator new or new[]) minus blocks released (operator delete or
    /// delete[], non-null) since construction: 0 when everything allocated meanwhile was
    /// released again, and nothing older was.
    int live_blocks() const;

    /// Calls of the over-aligned operator new (the library's per-thread buffers, asked
    /// for without throwing) so far; not among allocations_of_any_kind.
    int aligned_allocations() const;
    /// While `refuse` is true, every over-aligned operator new fails: the nothrow forms
    /// return nullptr, the others throw std::bad_alloc.
    void refuse_aligned(bool refuse);
};

}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SUPPORT_ALLOCATIONS_H
