// The process on POSIX systems: standard descriptors, signals, the terminal.
#include <fcntl.h>
#include <langinfo.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/file_handle.hpp"
#include "platform/installation.hpp"
#include "platform/interrupts.hpp"
#include "platform/process.hpp"
#include "platform/system_calls.hpp"

namespace tesmo::platform {
namespace {

// A temporary file to be removed: its folder and its name there.
struct Registration {
    int folder = -1;
    char name[NAME_MAX + 1];
};

// Where a slot's conversion stands, for the interrupt.
enum Step : int { idle, converting, placing };

// Everything that a signal handler reads or writes, and nothing else of the
// process's at namespace scope.
struct SignalRegistry {
    // What one thread that opens files has at stake: its temporary file and
    // its mapped input.
    struct Slot {
        // One temporary file of the conversion's: its output's, or its picture's.
        struct Lane {
            // Two, so that a name is written into the one no handler can be
            // reading and then put in place of the other by one store: a
            // handler sees a whole name or none, whenever it comes.
            Registration registrations[2];
            std::atomic<Registration*> armed{nullptr};  // what an interrupt removes, if anything
        } lanes[2];
        std::atomic<bool> making{false};            // while an armed file may be coming into being
        std::atomic<int> step{idle};                // what its conversion is doing

        // The mapped input, for the bus-error handler.
        std::atomic<const std::byte*> mappedBytes{nullptr};
        std::atomic<std::size_t> mappedSize{0};
        volatile std::sig_atomic_t lostBytes = 0;
    } slots[mostFileThreads];

    std::atomic<int> interruption{0};  // the signal of the first interrupt, once one came
    std::uintptr_t pageSize = 4096;
};

SignalRegistry registry;
thread_local SignalRegistry::Slot* ownSlot = &registry.slots[0];
thread_local unsigned ownLane = 0;

static_assert(std::atomic<Registration*>::is_always_lock_free && std::atomic<const std::byte*>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "read inside a signal handler");

// Only async-signal-safe calls in the handlers. Each file is taken once: a
// second signal that comes in the middle finds it gone. With `all` false,
// only the files of conversions under way go: those of one putting its
// outputs in place are about to take their names, and those made outside
// any conversion (the report, told once the files are) are the run's telling.
void removeTheTemporaryFiles(bool all) {
    for (SignalRegistry::Slot& slot : registry.slots) {
        // Another thread's file that is being made is waited for: it is
        // registered already, and removed once it stands. This thread's own
        // cannot be, and its conversion sees the interrupt once it is made.
        if (&slot != ownSlot) {
            while (slot.making.load()) {
            }
        }
        if (!all && slot.step.load() != converting) continue;
        for (SignalRegistry::Slot::Lane& lane : slot.lanes) {
            if (const Registration* armed = lane.armed.exchange(nullptr)) ::unlinkat(armed->folder, armed->name, 0);
        }
    }
}

// Back to the signal's default action, delivered once the handler returns
// (or at once, outside one).
void endBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

// The first interrupt is noted, for the conversions to see at their next
// step; a second one ends the process as the first would have.
extern "C" void onInterrupt(int signal) {
    int none = 0;
    if (registry.interruption.compare_exchange_strong(none, signal)) return removeTheTemporaryFiles(false);
    removeTheTemporaryFiles(true);
    endBySignal(signal);
}

// A page of the mapping whose file shrank: it reads as zeros from now on,
// and the conversion counts as failed. A bus error that the mapping did not
// cause (another address, or one sent by kill) ends the process as it would
// have, the temporary files removed first.
extern "C" void onBusError(int, siginfo_t* info, void*) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const bool fault = info->si_code > 0;  // raised by the kernel for an access, not sent
    for (SignalRegistry::Slot& slot : registry.slots) {
        const auto base = reinterpret_cast<std::uintptr_t>(slot.mappedBytes.load());
        if (!fault || base == 0 || at < base || at - base >= slot.mappedSize.load()) continue;
        void* page = reinterpret_cast<void*>(at & ~(registry.pageSize - 1));
        if (::mmap(page, registry.pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.lostBytes = 1;
            return;
        }
        break;
    }
    removeTheTemporaryFiles(true);
    // Delivered once this returns; a faulting access would fault again anyway.
    endBySignal(SIGBUS);
}

void catchInterrupt(int signal) {
    struct sigaction action {};
    // A signal that was ignored when tesmo started (nohup, a background job) stays ignored.
    if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;
    action = {};
    action.sa_handler = onInterrupt;
    // Each interrupt waits for the other's handler to return: the second
    // then finds the first noted.
    sigemptyset(&action.sa_mask);
    for (const int other : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
}

void catchBusErrors() {
    registry.pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

void ignore(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

void prepareProcess() {
    // open() takes the lowest free descriptor, so a closed 0, 1 or 2 is filled in order.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            if (::open("/dev/null", O_RDWR) != descriptor) ::_exit(125);
        }
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) catchInterrupt(signal);
    catchBusErrors();
    ignore(SIGPIPE);
    ignore(SIGXFSZ);
}

std::vector<std::string> commandLineArguments(int argc, char* argv[]) { return {argv, argv + argc}; }

void giveBackLargeBlocks() {
#if defined(__GLIBC__)
    // glibc raises the size it maps blocks from to the largest block freed
    // (up to 32 MiB), and keeps the smaller ones in the heap they came from:
    // a fixed size ends that. Once is enough.
    static const bool done = [] { return ::mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1; }();
    (void)done;
#endif
}

void workInSlot(unsigned slot) { ownSlot = &registry.slots[slot < mostFileThreads ? slot : 0]; }

void temporaryFilesFor(TemporaryFor use) { ownLane = use == TemporaryFor::picture ? 1 : 0; }

void removeOnInterrupt(Handle folder, std::string_view name) {
    SignalRegistry::Slot& slot = *ownSlot;
    SignalRegistry::Slot::Lane& lane = slot.lanes[ownLane];
    slot.making.store(true);
    Registration* next = &lane.registrations[lane.armed.load() == &lane.registrations[0] ? 1 : 0];
    if (name.size() >= sizeof next->name) return removeNothingOnInterrupt();  // never: temporary names are short
    next->folder = folder;
    std::memcpy(next->name, name.data(), name.size());
    next->name[name.size()] = '\0';
    lane.armed.store(next);
}

void madeOrNot() { ownSlot->making.store(false); }

void removeNothingOnInterrupt() { ownSlot->lanes[ownLane].armed.store(nullptr); }

bool interrupted() { return registry.interruption.load() != 0; }

void beginConverting() { ownSlot->step.store(converting); }

void endConverting() { ownSlot->step.store(idle); }

bool beginPlacing() {
    // Marked before the interrupt is looked at, as the handler notes the
    // interrupt before it looks at the mark: one of the two sees the other.
    ownSlot->step.store(placing);
    if (!interrupted()) return true;
    ownSlot->step.store(converting);
    return false;
}

void endPlacing() { ownSlot->step.store(converting); }

bool stopsForInterrupt() { return interrupted() && ownSlot->step.load() == converting; }

void endByInterrupt() {
    const int signal = registry.interruption.load();
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    endBySignal(signal);
    ::_exit(128 + signal);  // never: the signal ends the process
}

void watchMapping(const std::byte* bytes, std::size_t size) {
    ownSlot->lostBytes = 0;
    ownSlot->mappedSize.store(size);
    ownSlot->mappedBytes.store(bytes);
}

void unwatchMapping() { ownSlot->mappedBytes.store(nullptr); }

bool mappingLostBytes() { return ownSlot->lostBytes != 0; }

bool standardOutputIsUtf8Terminal() {
    if (!::isatty(STDOUT_FILENO)) return false;
    // Only the character set is asked for; everything else stays in the C locale.
    const bool utf8 = std::setlocale(LC_CTYPE, "") && std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_CTYPE, "C");
    return utf8;
}

void writeStandard(StandardStream stream, const char* bytes, std::size_t size) {
    const int descriptor = stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
    while (size > 0) {
        const ssize_t length = ::write(descriptor, bytes, size);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) return;
        bytes += length;
        size -= static_cast<std::size_t>(length);
    }
}

Expected<> writeStandardData(const char* bytes, std::size_t size) {
    return writeAll(SystemCalls::real(), STDOUT_FILENO, reinterpret_cast<const std::byte*>(bytes), size);
}

std::filesystem::path executablePath() {
#ifdef __linux__
    std::error_code failed;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed) return path;
#endif
    return {};
}

std::string consoleName(const std::filesystem::path& path) { return path.string(); }

}  // namespace tesmo::platform
