/*
 * Counts the heap and lock calls a thread makes while a RealtimeProbe exists on it. The code
 * replaces the C allocation functions, a set of pthread lock functions and the C++ new and delete
 * operators; each replacement updates thread-local counters and then forwards to glibc or to the
 * next definition. Creating a probe clears the counters and switches counting on, and destroying
 * it switches counting off. Because the state belongs to the thread and not to the object, probes
 * on one thread must not overlap: an inner one would clear the outer one's counts and end its
 * counting.
 */
#include "RealtimeProbe.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <new>
#include <pthread.h>

// glibc's own allocator entry points: forwarding to these (rather than to
// dlsym's answer) keeps the replacements usable before and during dlsym,
// which itself allocates.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    // Plain thread-locals of the executable live in static TLS: touching
    // them never allocates, so the allocator replacements may use them.
    thread_local bool counting = false;
    // These keep their values after a probe ends, until the next probe on the same thread clears
    // them.
    thread_local long allocationCount = 0;
    thread_local long deallocationCount = 0;
    thread_local long lockCount = 0;

    inline void countAllocation() noexcept
    {
        if (counting)
            ++allocationCount;
    }

    // Freeing null does nothing, so it is not counted.
    inline void countDeallocation (void* p) noexcept
    {
        if (counting && p != nullptr)
            ++deallocationCount;
    }

    inline void countLock() noexcept
    {
        if (counting)
            ++lockCount;
    }

    // The next definition of a lock function after ours, looked up once.
    template <typename Fn>
    Fn realFunction (std::atomic<Fn>& cache, const char* name) noexcept
    {
        // Two threads may both see null here and look the name up; they then store the same
        // address, so no lock is needed. Taking one here would lead back into the functions being
        // replaced.
        auto fn = cache.load (std::memory_order_acquire);

        if (fn == nullptr)
        {
            fn = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));

            // Without a real function there is nothing to forward to, and returning would pretend
            // that a lock had been taken.
            if (fn == nullptr)
                std::abort();

            cache.store (fn, std::memory_order_release);
        }

        return fn;
    }

    // A power of two shares no bits with the number below it: 16 & 15 is 0, while 24 & 23 is 16
    // and is refused.
    bool isValidAlignment (size_t alignment) noexcept
    {
        return alignment != 0 && (alignment & (alignment - 1)) == 0;
    }

    // Calls __libc_malloc and not malloc, which would count the same request twice. A request that
    // fails is still counted, since counting comes first.
    void* allocateOrThrow (size_t size)
    {
        countAllocation();

        // operator new must return a non-null pointer even for size 0, so one byte is requested
        // instead.
        if (auto* p = __libc_malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
    {
        countAllocation();

        if (auto* p = __libc_memalign (static_cast<size_t> (alignment), size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    // Shared by free and all the delete operators. Plain and aligned blocks alike come from
    // glibc's heap, so __libc_free takes either without being told size or alignment.
    void release (void* p) noexcept
    {
        countDeallocation (p);
        __libc_free (p);
    }
}

RealtimeProbe::RealtimeProbe() noexcept
{
    // The counters are cleared before counting starts, so the probe reports only what follows its
    // construction.
    allocationCount = deallocationCount = lockCount = 0;
    counting = true;
}

RealtimeProbe::~RealtimeProbe() { counting = false; }

// The three getters read the calling thread's counters, so they must be called on the thread that
// created the probe.
long RealtimeProbe::allocations() const noexcept { return allocationCount; }
long RealtimeProbe::deallocations() const noexcept { return deallocationCount; }
long RealtimeProbe::locks() const noexcept { return lockCount; }

//==============================================================================
extern "C"
{
    void* malloc (size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    // Adds one allocation whether the block grows, shrinks, moves or is released, and no
    // deallocation.
    void* realloc (void* p, size_t size)
    {
        countAllocation();
        return __libc_realloc (p, size);
    }

    void* reallocarray (void* p, size_t count, size_t size)
    {
        // Dividing avoids the overflow it tests for. With a 64-bit size_t, a count of 2^61 and a
        // size of 16 would multiply to 0, but 2^61 exceeds SIZE_MAX / 16 and is refused. The old
        // block stays untouched and nothing is counted.
        if (size != 0 && count > SIZE_MAX / size)
        {
            errno = ENOMEM;
            return nullptr;
        }

        // realloc does the counting, so adding to the counter here as well would double it.
        return realloc (p, count * size);
    }

    void free (void* p) { release (p); }

    void* memalign (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) { return memalign (alignment, size); }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        // The alignment must also be a multiple of the pointer size: with 8-byte pointers, 4 is
        // refused although it is a power of two. Errors are returned as codes, and *result is
        // written only on success.
        if (! isValidAlignment (alignment) || alignment % sizeof (void*) != 0)
            return EINVAL;

        auto* p = memalign (alignment, size);

        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }

    void* valloc (size_t size) { return memalign (4096, size); }

    // Rounds the size up to whole 4096-byte pages: 5000 becomes 8192, 4096 stays 4096 and 0 stays
    // 0.
    void* pvalloc (size_t size) { return memalign (4096, (size + 4095) & ~size_t (4095)); }

    //==========================================================================
    // Each lock function counts the call, then forwards it to the definition
    // that ours hides, found once by name.
#define TAMSEL_COUNTED_LOCK(name, parameters, arguments)                  \
    int name parameters                                                   \
    {                                                                     \
        static std::atomic<int (*) parameters> real { nullptr };         \
        countLock();                                                      \
        return realFunction (real, #name) arguments;                      \
    }

    // What is counted is the call, not the lock obtained, so a try or timed variant that fails
    // adds one too. Each function has its own static cache, constant-initialised to null, so no
    // initialisation guard runs inside a lock call.
    TAMSEL_COUNTED_LOCK (pthread_mutex_lock, (pthread_mutex_t* m), (m))
    TAMSEL_COUNTED_LOCK (pthread_mutex_trylock, (pthread_mutex_t* m), (m))
    TAMSEL_COUNTED_LOCK (pthread_rwlock_rdlock, (pthread_rwlock_t* l), (l))
    TAMSEL_COUNTED_LOCK (pthread_rwlock_wrlock, (pthread_rwlock_t* l), (l))
    TAMSEL_COUNTED_LOCK (pthread_rwlock_tryrdlock, (pthread_rwlock_t* l), (l))
    TAMSEL_COUNTED_LOCK (pthread_rwlock_trywrlock, (pthread_rwlock_t* l), (l))
    TAMSEL_COUNTED_LOCK (pthread_rwlock_timedrdlock, (pthread_rwlock_t* l, const struct timespec* t), (l, t))
    TAMSEL_COUNTED_LOCK (pthread_rwlock_timedwrlock, (pthread_rwlock_t* l, const struct timespec* t), (l, t))
    TAMSEL_COUNTED_LOCK (pthread_spin_lock, (pthread_spinlock_t* l), (l))
    TAMSEL_COUNTED_LOCK (pthread_spin_trylock, (pthread_spinlock_t* l), (l))

#undef TAMSEL_COUNTED_LOCK
}

//==============================================================================
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow (size, a); }

// Reports failure by returning null. Since size 0 is raised to 1, null cannot mean an empty
// request.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

// Forwards to the single-object form, which counts the request once.
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }

void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_memalign (static_cast<size_t> (a), size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t& tag) noexcept { return operator new (size, a, tag); }

// <new> declares the sized forms only where sized deallocation is on (GCC's
// default, not clang's); code built either way must reach the replacements.
#ifndef __cpp_sized_deallocation
void operator delete (void*, std::size_t) noexcept;
void operator delete[] (void*, std::size_t) noexcept;
void operator delete (void*, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void*, std::size_t, std::align_val_t) noexcept;
#endif

// Every delete form ends in release, so whichever one the compiler picks, a non-null pointer
// counts once. The size and alignment arguments go unused.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
// The nothrow forms are called when a constructor throws inside a new (std::nothrow) expression.
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
