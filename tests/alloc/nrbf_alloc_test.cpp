// Its own program: it replaces the plain allocation functions, which must hold for the whole program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "platform/packages/Nrbf.h"
#include "tests/platform/nrbf_writer.h"

using namespace engine::nrbf;
using nrbftest::Writer;

// While set, plain allocations larger than this many bytes fail.
static thread_local std::size_t t_failAllocationsAbove = 0;

// An allocation that fails inside the reader comes out as its own error, not as std::bad_alloc.
TEST(Nrbf, AllocationFailureIsTheReadersError) {
    Writer ints;
    ints.header().u8(0x0F).i32(1).i32(20000).u8(8);
    for (int k = 0; k < 20000; ++k) ints.i32(k);
    ints.end();
    t_failAllocationsAbove = 100'000;  // the element table needs 20000 values
    bool threwOwnError = false;
    try {
        parse(ints.out);
    } catch (const NrbfError& e) {
        threwOwnError = std::string(e.what()).find("out of memory") != std::string::npos;
    } catch (...) {
    }
    t_failAllocationsAbove = 0;
    EXPECT_TRUE(threwOwnError);
    EXPECT_NO_THROW(parse(ints.out));
}

// The test program's plain allocation functions: malloc and free, with the failure switch above.
void* operator new(std::size_t n) {
    if (t_failAllocationsAbove != 0 && n > t_failAllocationsAbove) throw std::bad_alloc();
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
