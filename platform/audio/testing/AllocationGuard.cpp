/*
 * Catches heap use inside real-time code in tests. Every allocation and release reaches check(),
 * which acts only while RealTimeSection::active() holds for the calling thread. It then counts a
 * violation and, unless a CountInsteadOfAbort is alive on that thread, writes a message to
 * standard error and aborts. Without a sanitizer, the global operator new and delete forms are
 * replaced, and with PIANO_GUARD_MALLOC the C allocator is too. Under a sanitizer, only
 * PIANO_GUARD_MALLOC installs the sanitizer's malloc and free hooks. allocationsInRealTime() reads
 * the count shared by all threads.
 */
#include "platform/audio/testing/AllocationGuard.h"

#include "platform/audio/RealTimeSection.h"

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces sanitizers through these macros; Clang answers through __has_feature instead.
#define PIANO_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PIANO_UNDER_SANITIZER 1
#endif
#endif
#ifdef PIANO_UNDER_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace audio::testing {

namespace {

std::atomic<long long> g_violations{0};
// A nesting depth rather than a flag, so CountInsteadOfAbort scopes may nest and the mode ends
// only when the outermost one does.
constinit thread_local int t_countOnly = 0;
// Set while the guard itself reports, so that nothing it calls counts again.
constinit thread_local bool t_reporting = false;

// Writes straight to descriptor 2 with no stdio buffer, so the report itself does not ask the heap
// for memory.
void say(const char* text)
{
    ssize_t ignored = ::write(2, text, std::strlen(text));
    (void)ignored;
}

[[maybe_unused]] void check(const char* what)
{
    if (t_reporting || !RealTimeSection::active())
        return;
    // Counted before the count-only test, so a test inside CountInsteadOfAbort still sees the
    // total rise.
    g_violations.fetch_add(1, std::memory_order_relaxed);
    if (t_countOnly > 0)
        return;
    // Set before reporting, so any allocation made while printing or aborting returns at the first
    // test instead of recursing.
    t_reporting = true;
    say("\nreal-time rule broken: ");
    say(what);
    say(" inside an audio callback (a source's render)\n");
    std::abort();
}

} // namespace

long long allocationsInRealTime()
{
    return g_violations.load();
}

CountInsteadOfAbort::CountInsteadOfAbort()
{
    ++t_countOnly;
}

CountInsteadOfAbort::~CountInsteadOfAbort()
{
    --t_countOnly;
}

} // namespace audio::testing

using audio::testing::check;

#ifdef PIANO_UNDER_SANITIZER
// The sanitizer owns the allocator (operator new and malloc alike) and calls these hooks on every
// allocation and release; only the C variant installs them, the plain one does nothing here.
#ifdef PIANO_GUARD_MALLOC
namespace {
void onAllocate(const volatile void*, std::size_t)
{
    check("an allocation");
}
void onRelease(const volatile void* p)
{
    // Releasing null does nothing, so it is not a violation.
    if (p)
        check("a release");
}
// A namespace-scope initialiser, so the hooks are installed during static initialisation, before
// main runs.
[[maybe_unused]] const int g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onAllocate, onRelease);
} // namespace
#endif
#else

#ifdef PIANO_GUARD_MALLOC
// glibc lets a program replace its allocator by defining these; each forwards to glibc's own.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size)
{
    check("malloc");
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    check("calloc");
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    check("realloc");
    return __libc_realloc(p, size);
}
void free(void* p)
{
    if (p)
        check("free");
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size)
{
    check("memalign");
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    check("aligned_alloc");
    // Forwards to glibc's memalign, which accepts the same alignment and size.
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    check("posix_memalign");
    void* p = __libc_memalign(alignment, size);
    // On failure, *out is left untouched and ENOMEM is returned.
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

namespace {

void* allocate(std::size_t size)
{
    check("operator new");
    // Zero bytes are asked for as one, so each new of size 0 still gets its own non-null pointer.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    check("operator new");
    const auto a = static_cast<std::size_t>(alignment);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc requires: size 10 at
    // alignment 16 gives (10 + 15) / 16 * 16 = 16.
    void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void release(void* p)
{
    if (p)
        check("operator delete");
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc from allocate into a null result.
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
// Every delete form ends in release(), which frees with std::free whether the block came from
// malloc or aligned_alloc.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

#endif // PIANO_UNDER_SANITIZER
