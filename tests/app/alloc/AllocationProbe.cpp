#include "AllocationProbe.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <new>
#include <string_view>
#include <unordered_map>

// The hook's own functions live in a section of their own, so that a stack walk can step past them by
// address alone (dladdr scans symbol tables: far too slow for every allocation of a long run).
#define PD_ALLOCATION_HOOK [[gnu::noinline, gnu::section("pd_allocation_hook")]]
extern "C" char __start_pd_allocation_hook[];
extern "C" char __stop_pd_allocation_hook[];

// The replacement operators below pair malloc with free by design; GCC 12 at -O3 inlines them into
// Installed() and takes the pair for a mismatch (-Wmismatched-new-delete).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace AllocationProbe {
namespace {

enum class ModuleKind { Ours, Runtime, Other };
struct Module {
    uintptr_t begin = 0, end = 0;
    ModuleKind kind = ModuleKind::Other;
};
constexpr int MaxModules = 256;
std::array<Module, MaxModules> g_modules;
int g_moduleCount = 0;
uintptr_t g_executableBias = 0;  // where the executable is loaded (it is position-independent)

std::atomic<long> g_total{0};
std::atomic<bool> g_recording{false};
std::atomic<long> g_frame{-1};
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
thread_local bool t_inHook = false;
Counts g_counts;
long g_frames = 0;

bool StartsModule(const char* path, const char* stem) {
    const char* slash = std::strrchr(path, '/');
    return std::strncmp(slash != nullptr ? slash + 1 : path, stem, std::strlen(stem)) == 0;
}

// The C and C++ runtimes: an allocation they make (a string's growth in libstdc++) belongs to their caller.
bool IsRuntime(const char* path) {
    return path != nullptr && (StartsModule(path, "libstdc++") || StartsModule(path, "libc.so") ||
                               StartsModule(path, "libgcc_s") || StartsModule(path, "libm.so"));
}

// The executable segments of every loaded module. The executable itself has an empty name here.
int AddModule(dl_phdr_info* info, size_t, void*) {
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
        g_executableBias = info->dlpi_addr;
    }
    const ModuleKind kind = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0' ? ModuleKind::Ours
                            : IsRuntime(info->dlpi_name)                               ? ModuleKind::Runtime
                                                                                       : ModuleKind::Other;
    for (int i = 0; i < info->dlpi_phnum && g_moduleCount < MaxModules; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
            g_modules[static_cast<size_t>(g_moduleCount++)] = {begin, begin + segment.p_memsz, kind};
        }
    }
    return 0;
}

bool InHook(const void* address) {
    return address >= __start_pd_allocation_hook && address < __stop_pd_allocation_hook;
}

// Unknown addresses (code the driver generates, for one) count as the driver's: they are never ours.
ModuleKind KindOf(const void* address) {
    const auto a = reinterpret_cast<uintptr_t>(address);
    for (int i = 0; i < g_moduleCount; ++i) {
        if (a >= g_modules[static_cast<size_t>(i)].begin && a < g_modules[static_cast<size_t>(i)].end) {
            return g_modules[static_cast<size_t>(i)].kind;
        }
    }
    return ModuleKind::Other;
}

int PastHook(void* const* addresses, int depth) {
    int past = 0;
    while (past < depth && InHook(addresses[past])) {
        ++past;
    }
    return past;
}

// The innermost frame past the hook and the runtimes decides, and is the allocation's site: ours when it
// is in the test executable (the game's code is linked into it). Anything else is a shared library's own:
// here, the GL driver (Mesa, its LLVM).
int Deciding(void* const* addresses, int depth, bool& ours) {
    for (int i = PastHook(addresses, depth); i < depth; ++i) {
        const ModuleKind kind = KindOf(addresses[i]);
        if (kind != ModuleKind::Runtime) {
            ours = kind == ModuleKind::Ours;
            return i;
        }
    }
    ours = true;  // nothing to tell: counted as ours, so that it is looked at
    return -1;
}

PD_ALLOCATION_HOOK void Record(std::size_t size) {
    Stack stack;
    stack.size = size;
    stack.depth = backtrace(stack.addresses.data(), MaxStackDepth);
    bool ours = true;
    const int deciding = Deciding(stack.addresses.data(), stack.depth, ours);
    void* site = deciding >= 0 ? stack.addresses[static_cast<size_t>(deciding)] : nullptr;
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the return addresses past the hook
    for (int i = PastHook(stack.addresses.data(), stack.depth); i < stack.depth; ++i) {
        hash = (hash ^ reinterpret_cast<uintptr_t>(stack.addresses[static_cast<size_t>(i)])) * 1099511628211ull;
    }
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
    const long frame = g_frame.load();
    stack.frame = frame;
    if (frame < 0 || frame >= g_frames) {
        ++g_counts.outsideFrames;
    } else if (ours) {
        ++g_counts.oursPerFrame[static_cast<size_t>(frame)];
    } else {
        ++g_counts.driverPerFrame[static_cast<size_t>(frame)];
    }
    if (ours) {
        ++g_counts.ours;
        bool known = false;
        for (Site& s : g_counts.sites) {
            if (s.address == site && s.stackHash == hash) {
                ++s.count;
                if (s.lastFrame != frame) {
                    ++s.frames;
                    s.lastFrame = frame;
                }
                known = true;
                break;
            }
        }
        if (!known && g_counts.sites.size() < static_cast<size_t>(MaxSites)) {
            g_counts.sites.push_back({site, hash, 1, 1, frame, stack});  // reserved: no allocation here
        }
    } else {
        ++g_counts.driver;
    }
    g_lock.clear(std::memory_order_release);
}

}  // namespace

PD_ALLOCATION_HOOK void Count(std::size_t size) {
    g_total.fetch_add(1, std::memory_order_relaxed);
    if (g_recording.load(std::memory_order_relaxed) && !t_inHook) {
        t_inHook = true;
        Record(size);
        t_inHook = false;
    }
}

long TotalAllocations() { return g_total.load(); }

void StartRecording(long frames) {
    g_moduleCount = 0;
    dl_iterate_phdr(AddModule, nullptr);
    // The first stack walk loads the unwinder.
    std::array<void*, MaxStackDepth> warm{};
    backtrace(warm.data(), MaxStackDepth);
    g_counts = Counts{};
    g_counts.oursPerFrame.assign(static_cast<size_t>(frames), 0);
    g_counts.driverPerFrame.assign(static_cast<size_t>(frames), 0);
    g_counts.sites.reserve(MaxSites);
    g_frames = frames;
    g_frame = -1;
    g_recording = true;
}

void SetFrame(long frame) { g_frame = frame; }

void StopRecording() {
    g_recording = false;
    g_frame = -1;
}

const Counts& Recorded() { return g_counts; }

namespace {

// The executable's own function symbols (its .symtab), for the functions the dynamic table does not name:
// lambdas, coroutine bodies, anything in an anonymous namespace. Read once, after the recording.
struct LocalSymbol {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    uint32_t name = 0;  // offset into the names
};
struct LocalSymbols {
    std::vector<LocalSymbol> functions;  // by address
    std::vector<char> names;
};

template <class T>
bool ReadAt(std::ifstream& file, uint64_t offset, T& value) {
    file.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(file.read(reinterpret_cast<char*>(&value), sizeof value));
}

LocalSymbols LoadLocalSymbols() {
    LocalSymbols symbols;
    std::ifstream file("/proc/self/exe", std::ios::binary);
    ElfW(Ehdr) header{};
    if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_shentsize != sizeof(ElfW(Shdr))) {
        return symbols;
    }
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    for (size_t i = 0; i < sections.size(); ++i) {
        if (!ReadAt(file, header.e_shoff + i * sizeof(ElfW(Shdr)), sections[i])) {
            return symbols;
        }
    }
    for (const ElfW(Shdr)& table : sections) {
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size()) {
            continue;
        }
        const ElfW(Shdr)& strings = sections[table.sh_link];
        symbols.names.resize(strings.sh_size);
        file.seekg(static_cast<std::streamoff>(strings.sh_offset));
        file.read(symbols.names.data(), static_cast<std::streamsize>(strings.sh_size));
        std::vector<ElfW(Sym)> entries(table.sh_size / sizeof(ElfW(Sym)));
        file.seekg(static_cast<std::streamoff>(table.sh_offset));
        file.read(reinterpret_cast<char*>(entries.data()),
                  static_cast<std::streamsize>(entries.size() * sizeof(ElfW(Sym))));
        if (!file) {
            return {};
        }
        for (const ElfW(Sym)& sym : entries) {
            if (ELF64_ST_TYPE(sym.st_info) == STT_FUNC && sym.st_size > 0 && sym.st_name < symbols.names.size()) {
                const uintptr_t begin = g_executableBias + sym.st_value;
                symbols.functions.push_back({begin, begin + sym.st_size, sym.st_name});
            }
        }
    }
    std::sort(symbols.functions.begin(), symbols.functions.end(),
              [](const LocalSymbol& a, const LocalSymbol& b) { return a.begin < b.begin; });
    return symbols;
}

// The mangled name of the executable's function holding `address`, or nullptr.
const char* LocalName(const void* address) {
    static const LocalSymbols symbols = LoadLocalSymbols();
    const auto a = reinterpret_cast<uintptr_t>(address) - 1;  // a return address: the call is just before it
    auto it = std::upper_bound(symbols.functions.begin(), symbols.functions.end(), a,
                               [](uintptr_t value, const LocalSymbol& s) { return value < s.begin; });
    if (it == symbols.functions.begin()) {
        return nullptr;
    }
    --it;
    return a < it->end ? symbols.names.data() + it->name : nullptr;
}

// The function's qualified name in a demangled one: past a return type ("Engine::UIQuad& std::vector<...>::
// emplace_back<...>(...)" is the standard library's), up to the parameters.
std::string_view QualifiedName(std::string_view name) {
    int depth = 0;
    size_t start = 0;
    constexpr std::string_view Anonymous = "(anonymous namespace)";
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (name.substr(i).starts_with(Anonymous)) {
            i += Anonymous.size() - 1;
        } else if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (depth == 0 && c == '(') {
            return name.substr(start, i - start);
        } else if (depth == 0 && c == ' ') {
            start = i + 1;
        }
    }
    return name.substr(start);
}

struct Frame {
    std::string name;
    std::string where;
};

// One stack frame's function and place; an empty name for a frame left out (the allocator's and the
// standard library's). Looked up once per address: dladdr scans symbol tables, and a long run's stacks
// share most of their frames.
const Frame& Symbolize(void* address) {
    static std::unordered_map<void*, Frame> symbolized;
    if (const auto it = symbolized.find(address); it != symbolized.end()) {
        return it->second;
    }
    Dl_info info{};
    const bool known = dladdr(address, &info) != 0;
    std::string name = "?";
    const char* symbol = known ? info.dli_sname : nullptr;
    if (symbol == nullptr && KindOf(address) == ModuleKind::Ours) {
        symbol = LocalName(address);
    }
    if (symbol != nullptr) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
        name = status == 0 && demangled != nullptr ? demangled : symbol;
        std::free(demangled);
    }
    Frame& frame = symbolized[address];
    const std::string_view function = QualifiedName(name);
    const bool library = function.starts_with("std::") || function.starts_with("__gnu_cxx::") ||
                         name.starts_with("decltype") || KindOf(address) == ModuleKind::Runtime;
    if (library) {
        return frame;
    }
    if (name.size() > 150) {
        name = name.substr(0, 147) + "...";
    }
    const char* module = known && info.dli_fname != nullptr ? info.dli_fname : "?";
    if (const char* slash = std::strrchr(module, '/')) {
        module = slash + 1;
    }
    char where[160];
    std::snprintf(where, sizeof where, " (%s+0x%zx)\n", module,
                  known ? static_cast<size_t>(static_cast<char*>(address) - static_cast<char*>(info.dli_fbase))
                        : size_t{0});
    frame = {std::move(name), where};
    return frame;
}

std::vector<Frame> Frames(const Stack& stack) {
    std::vector<Frame> frames;
    for (int i = PastHook(stack.addresses.data(), stack.depth); i < stack.depth; ++i) {
        const Frame& frame = Symbolize(stack.addresses[static_cast<size_t>(i)]);
        if (frame.name.empty()) {
            continue;
        }
        frames.push_back(frame);
        if (frame.name.rfind("Engine::PlayerLoop::RunFrame", 0) == 0) {
            break;  // the rest is the test's
        }
    }
    return frames;
}

}  // namespace

std::string Describe(const Stack& stack) {
    std::string text;
    for (const Frame& frame : Frames(stack)) {
        text += "      " + frame.name + frame.where;
    }
    return text;
}

std::vector<std::string> Functions(const Stack& stack) {
    std::vector<std::string> names;
    for (Frame& frame : Frames(stack)) {
        names.push_back(std::move(frame.name));
    }
    return names;
}

bool Installed() {
    const long before = TotalAllocations();
    auto* probe = new std::vector<int>(64, 1);
    const bool counted = TotalAllocations() > before && (*probe)[63] == 1;
    delete probe;
    return counted;
}

}  // namespace AllocationProbe

PD_ALLOCATION_HOOK void* operator new(std::size_t size) {
    AllocationProbe::Count(size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Every other plain form too, so that no memory from the runtime's allocator reaches the std::free below.
PD_ALLOCATION_HOOK void* operator new[](std::size_t size) { return ::operator new(size); }
PD_ALLOCATION_HOOK void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    AllocationProbe::Count(size);
    return std::malloc(size == 0 ? 1 : size);
}
PD_ALLOCATION_HOOK void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
PD_ALLOCATION_HOOK void* operator new(std::size_t size, std::align_val_t align) {
    AllocationProbe::Count(size);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) {
        return p;
    }
    throw std::bad_alloc();
}
PD_ALLOCATION_HOOK void* operator new[](std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
