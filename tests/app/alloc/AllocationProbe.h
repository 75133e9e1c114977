#pragma once

// Replaces the global operator new/delete (include it in exactly one source file of an executable) and,
// while recording, tells each allocation apart by its call stack: the GL driver's own (Mesa's compiler
// and state trackers, which allocate as they please and are not ours to fix) or ours. For the first few
// of ours it keeps the stack, so a failure can say where they come from.
//
// Only operator new is seen: our code allocates through it (containers, strings, std::function, coroutine
// frames' pool); the C libraries' malloc (stb decoders, the driver's C code) is not counted.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace AllocationProbe {

constexpr int MaxStackDepth = 64;
constexpr int MaxSites = 4096;

struct Stack {
    long frame = 0;
    std::size_t size = 0;
    int depth = 0;
    std::array<void*, MaxStackDepth> addresses{};
};

// Where allocations of ours come from: one call stack (below the frame loop), with how many and the first's
// frame. Told apart by the whole stack, so that one helper (a list's growth) called from several places
// counts as several sites, each judged by its callers.
struct Site {
    void* address = nullptr;  // the innermost frame of ours
    uint64_t stackHash = 0;
    long count = 0;
    long frames = 0;  // how many frames it allocated in
    long lastFrame = -2;
    Stack first;
};

// Every allocation of the process since start (recording or not).
long TotalAllocations();

// Readies the unwinder and the module names (both allocate the first time), then counts: allocations
// made while `frame` (a frame number the caller sets with SetFrame) is in [0, frames) go to that frame.
void StartRecording(long frames);
void SetFrame(long frame);
void StopRecording();

struct Counts {
    std::vector<long> oursPerFrame;
    std::vector<long> driverPerFrame;
    long ours = 0;
    long driver = 0;
    long outsideFrames = 0;  // recorded, but while no frame was set (between the frames)
    std::vector<Site> sites;  // by first appearance; the sites past MaxSites are not told apart
};
const Counts& Recorded();

// One line per frame of the stack below the frame loop: "function (module+offset)", demangled where the
// symbol is exported; the allocator's and the standard library's frames are left out.
std::string Describe(const Stack& stack);

// The stack's functions of ours, innermost first, as Describe names them ("?" where no symbol is exported;
// the allocator's and the standard library's frames left out), up to the frame loop.
std::vector<std::string> Functions(const Stack& stack);

// True when allocations reach the hook (so that a zero count means something).
bool Installed();

}  // namespace AllocationProbe
