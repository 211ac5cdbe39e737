// cxx.cpp — the C++ allocation operators for programs built without the C++ library.
//
// The device's C++ is compiled without exceptions and linked with no C++ library: new and
// delete are malloc and free. A failed allocation cannot throw std::bad_alloc, so the plain
// forms end the program with a message, as an uncaught bad_alloc would; the nothrow forms
// return null.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Allocates at least one byte; ends the program when there is no memory.
void *allocate(std::size_t size)
{
    void *p = malloc(size ? size : 1);
    if (!p) {
        fprintf(stderr, "out of memory: %zu bytes\n", size);
        abort();
    }
    return p;
}

// Allocates with the given alignment; ends the program when there is no memory.
void *allocateAligned(std::size_t size, std::align_val_t alignment)
{
    void *p = aligned_alloc((std::size_t)alignment, (size + (std::size_t)alignment - 1) & ~((std::size_t)alignment - 1));
    if (!p) {
        fprintf(stderr, "out of memory: %zu bytes\n", size);
        abort();
    }
    return p;
}

} // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return malloc(size ? size : 1); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return malloc(size ? size : 1); }
void *operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void *operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }

void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, std::size_t) noexcept { free(p); }
void operator delete[](void *p, std::size_t) noexcept { free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { free(p); }
void operator delete(void *p, std::align_val_t) noexcept { free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { free(p); }

// A pure virtual function called through a half-built or half-destroyed object.
extern "C" void __cxa_pure_virtual()
{
    fputs("pure virtual function called\n", stderr);
    abort();
}

// The handle that C++ static destructors are registered under (__cxa_atexit); the compiler's
// start files define it for programs linked with them, and a static program is one module.
extern "C" {
__attribute__((visibility("hidden"))) void *__dso_handle = &__dso_handle;
}
