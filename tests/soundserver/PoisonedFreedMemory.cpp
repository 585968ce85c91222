// For this test program only: memory freed through delete is filled with a
// pattern and held back for a while before it goes back to the allocator. A
// late call into a freed object then meets the pattern, an address no program
// can reach, and crashes at once, instead of meeting whatever reused the
// memory and going on by chance. Under a sanitizer, which holds and poisons
// freed memory itself and must see every delete, this is left out.

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <malloc.h>

namespace {

constexpr unsigned char kPattern = 0xdb;
constexpr std::size_t kHeldBlocks = 1 << 16;
constexpr std::size_t kHeldBytes = 64u << 20;

struct Held
{
    void *block;
    std::size_t bytes;
};

std::mutex g_mutex;
Held g_held[kHeldBlocks];
std::size_t g_oldest = 0;
std::size_t g_count = 0;
std::size_t g_bytes = 0;

void poisonAndHold(void *block)
{
    if (!block)
        return;
    const std::size_t bytes = malloc_usable_size(block);
    std::memset(block, kPattern, bytes);
    std::lock_guard lock(g_mutex);
    while (g_count == kHeldBlocks || (g_count > 0 && g_bytes + bytes > kHeldBytes)) {
        std::free(g_held[g_oldest].block);
        g_bytes -= g_held[g_oldest].bytes;
        g_oldest = (g_oldest + 1) % kHeldBlocks;
        --g_count;
    }
    g_held[(g_oldest + g_count) % kHeldBlocks] = {block, bytes};
    ++g_count;
    g_bytes += bytes;
}

} // namespace

void operator delete(void *block) noexcept
{
    poisonAndHold(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    poisonAndHold(block);
}

void operator delete[](void *block) noexcept
{
    poisonAndHold(block);
}

void operator delete[](void *block, std::size_t) noexcept
{
    poisonAndHold(block);
}

#endif
