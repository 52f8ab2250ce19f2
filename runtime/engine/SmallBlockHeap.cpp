// The engines' operator new and delete: blocks of up to 256 KB come from size classes carved out
// of large chunks and are kept on free lists for reuse; larger blocks go to the C run-time heap.
// A script makes and drops values by the million, and the process heap under Wine grows slower
// with every freed block it holds (storing 40,000 strings of 1 KB took 23 s instead of 0.6 s),
// so the engine does not hand it its small blocks. Blocks of tens of kilobytes (a text grown by
// s = s + "x") fare worse there: under Wine each one came back as fresh pages, faulted in and
// cleared by the kernel (s = s + "x" 50,000 times spent three quarters of its time there).
// Chunks stay with the process until it ends.
#include <windows.h>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Each block is preceded by 16 bytes that name its class, so that delete needs no size and the
// block stays aligned to 16 as operator new promises.
constexpr size_t kHeader = 16;
constexpr uint32_t kLarge = 0xFFFFFFFFu;

// Block sizes, header included: steps of 16 up to 128, then four classes per doubling.
constexpr size_t kClassSizes[] = {
    32,    48,    64,    80,     96,     112,    128,    160,    192,    224,    256,
    320,   384,   448,   512,    640,    768,    896,    1024,   1280,   1536,   1792,
    2048,  2560,  3072,  3584,   4096 + kHeader,        5120,   6144,   7168,   8192,
    10240, 12288, 14336, 16384,  20480,  24576,  28672,  32768,  40960,  49152,  57344,
    65536, 81920, 98304, 114688, 131072, 163840, 196608, 229376, 262144 + kHeader};
constexpr size_t kClassCount = sizeof(kClassSizes) / sizeof(kClassSizes[0]);
constexpr size_t kLargestSmall = kClassSizes[kClassCount - 1] - kHeader;
constexpr size_t kChunkBytes = 256 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  FreeBlock* free = nullptr;
  char* bump = nullptr;  // the unused rest of the newest chunk
  char* end = nullptr;
};

SRWLOCK g_lock = SRWLOCK_INIT;
SizeClass g_classes[kClassCount];
// Which class serves a request of n bytes (header included), looked up in steps of 16.
uint8_t g_classOf[(kClassSizes[kClassCount - 1] / 16) + 1];

bool BuildClassTable() {
  size_t c = 0;
  for (size_t i = 0; i < sizeof(g_classOf); ++i) {
    while (kClassSizes[c] < i * 16) ++c;
    g_classOf[i] = static_cast<uint8_t>(c);
  }
  return true;
}

void* Mark(void* block, uint32_t cls) {
  *static_cast<uint32_t*>(block) = cls;
  return static_cast<char*>(block) + kHeader;
}

void* AllocateSmall(size_t bytes) {
  // Static initialisation order does not matter: the table is built on the first request.
  static const bool built = BuildClassTable();
  (void)built;
  const uint32_t cls = g_classOf[(bytes + kHeader + 15) / 16];
  SizeClass& sc = g_classes[cls];
  const size_t size = kClassSizes[cls];
  AcquireSRWLockExclusive(&g_lock);
  void* block = sc.free;
  if (block) {
    sc.free = sc.free->next;
  } else {
    if (static_cast<size_t>(sc.end - sc.bump) < size) {
      // The large classes take chunks of four blocks.
      const size_t chunkBytes = size * 4 > kChunkBytes ? size * 4 : kChunkBytes;
      char* chunk = static_cast<char*>(VirtualAlloc(nullptr, chunkBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
      if (!chunk) {
        ReleaseSRWLockExclusive(&g_lock);
        return nullptr;
      }
      sc.bump = chunk;
      sc.end = chunk + chunkBytes - chunkBytes % size;
    }
    block = sc.bump;
    sc.bump += size;
  }
  ReleaseSRWLockExclusive(&g_lock);
  return Mark(block, cls);
}

void* Allocate(size_t bytes) {
  if (bytes <= kLargestSmall) return AllocateSmall(bytes);
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  void* block = malloc(bytes + kHeader);
  return block ? Mark(block, kLarge) : nullptr;
}

void Release(void* p) {
  if (!p) return;
  char* block = static_cast<char*>(p) - kHeader;
  const uint32_t cls = *reinterpret_cast<uint32_t*>(block);
  if (cls == kLarge) {
    free(block);
    return;
  }
  FreeBlock* freed = reinterpret_cast<FreeBlock*>(block);
  AcquireSRWLockExclusive(&g_lock);
  freed->next = g_classes[cls].free;
  g_classes[cls].free = freed;
  ReleaseSRWLockExclusive(&g_lock);
}

void* AllocateOrEnd(size_t bytes) {
  void* p = Allocate(bytes);
  // Built without exceptions: there is no bad_alloc to throw, and callers of plain new do not
  // check for null. The engine's own limits keep a script from getting here.
  if (!p) abort();
  return p;
}

}  // namespace

void* operator new(size_t bytes) { return AllocateOrEnd(bytes); }
void* operator new[](size_t bytes) { return AllocateOrEnd(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
