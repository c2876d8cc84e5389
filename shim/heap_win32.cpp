// The DLL's own allocation functions (proxies and temporary buffers are its only heap objects).
// The C++ runtime's nothrow operator new is written with try/catch, and linking it statically
// brings the runtime's exception support along, including a static constructor that allocates
// its emergency pool when the game loads the library. Nothing in the shim throws, so plain
// malloc and free serve, and loading the DLL runs none of our code.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
