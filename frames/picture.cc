// The frames' memory: one anonymous mapping, aligned to and advised for huge pages (on Windows,
// one committed allocation; on the web, one allocation).
#include "frames/picture.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <cstdlib>
#else
#include <sys/mman.h>
#endif

#include <utility>

namespace kerrowind {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPictureWords = static_cast<std::size_t>(kFrameWidth) * kFrameHeight;

#if defined(_WIN32)
void* MapBlock(std::size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); }
void UnmapBlock(void* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }
#elif defined(__EMSCRIPTEN__)
// WebAssembly memory has no pages to advise: one plain allocation.
void* MapBlock(std::size_t bytes) { return std::malloc(bytes); }
void UnmapBlock(void* block, std::size_t) { std::free(block); }
#else
void* MapBlock(std::size_t bytes) {
    // Map a huge page more than needed so that the block can start on a huge-page boundary.
    void* raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto* base = static_cast<std::uint8_t*>(raw);
    auto* aligned = reinterpret_cast<std::uint8_t*>(
        (reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > base) munmap(base, static_cast<std::size_t>(aligned - base));
    const std::size_t tail = static_cast<std::size_t>(base + kHugePage - aligned);
    if (tail > 0) munmap(aligned + bytes, tail);
    // Huge pages from the second on (a hint: without them all still works). Where none is free
    // the kernel compacts memory to make one at the first touch, which took frame 0, the
    // first thing touched, 4 ms longer than the whole start of a bare viewer: its own pages
    // stay small, and quitting frees the rest as a few huge pages rather than thousands.
    madvise(aligned + kHugePage, bytes - kHugePage, MADV_HUGEPAGE);
    return aligned;
}
void UnmapBlock(void* block, std::size_t bytes) { munmap(block, bytes); }
#endif

/// Faults in [start, start + bytes) with one call where the system offers it; elsewhere the
/// pages come as the decoder writes them.
void Populate([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE) && !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    madvise(start, bytes, MADV_POPULATE_WRITE);  // a hint too: an older kernel says EINVAL
#endif
}

}  // namespace

FrameSet::FrameSet() {
    const std::size_t wanted = kPictureWords * sizeof(std::uint32_t) * kFrameCount;
    bytes_ = (wanted + kHugePage - 1) / kHugePage * kHugePage;
    block_ = MapBlock(bytes_);
    if (!block_) return;
    auto* words = static_cast<std::uint32_t*>(block_);
    for (int i = 0; i < kFrameCount; ++i) {
        pictures_[i] = {kFrameWidth, kFrameHeight, {words + i * kPictureWords, kPictureWords}};
    }
}

void FrameSet::FaultIn(int frame) {
    if (!block_) return;
    // madvise wants a page-aligned start: from the page the picture begins in.
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = reinterpret_cast<std::uintptr_t>(pictures_[frame].pixels.data()) & ~(kPage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(pictures_[frame].pixels.data() + kPictureWords);
    Populate(reinterpret_cast<void*>(begin), end - begin);
}

FrameSet::~FrameSet() {
    if (block_) UnmapBlock(block_, bytes_);
}

FrameSet::FrameSet(FrameSet&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      pictures_(std::exchange(other.pictures_, {})) {}

FrameSet& FrameSet::operator=(FrameSet&& other) noexcept {
    if (this != &other) {
        if (block_) UnmapBlock(block_, bytes_);
        block_ = std::exchange(other.block_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        pictures_ = std::exchange(other.pictures_, {});
    }
    return *this;
}

}  // namespace kerrowind
