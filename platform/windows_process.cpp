// The process on Windows: the locale, interrupts, the standard streams.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "platform/installation.hpp"
#include "platform/interrupts.hpp"
#include "platform/process.hpp"
#include "platform/windows_files.hpp"

namespace tesmo::platform {
namespace {

enum TemporaryState : int { idle, armed, removing };

// Where a slot's conversion stands, for the interrupt.
enum Step : int { notConverting, converting, placing };

// Everything that the interrupt handler reads or writes, and nothing else of
// the process's at namespace scope.
struct SignalRegistry {
    // The temporary files of one thread that converts.
    struct Slot {
        // One temporary file of the conversion's: its output's, or its picture's.
        struct Lane {
            std::atomic<int> temporary{idle};
            wchar_t temporaryPath[32768];  // while armed: the longest path Windows takes, and its NUL
        } lanes[2];
        std::atomic<bool> making{false};  // while an armed file may be coming into being
        std::atomic<int> step{notConverting};  // what its conversion is doing
    } slots[mostFileThreads];
    std::atomic<int> interruption{0};  // the signal of the first interrupt, once one came
};

SignalRegistry registry;
thread_local SignalRegistry::Slot* ownSlot = &registry.slots[0];
thread_local unsigned ownLane = 0;

// With `all` false, only the files of conversions under way go: those of one
// putting its outputs in place are about to take their names, and those
// made outside any conversion (the report) are the run's telling.
void removeTheTemporaryFiles(bool all) {
    for (SignalRegistry::Slot& slot : registry.slots) {
        // A file that is being made is registered already: it is removed once it stands.
        while (slot.making.load()) Sleep(0);
        if (!all && slot.step.load() != converting) continue;
        for (SignalRegistry::Slot::Lane& lane : slot.lanes) {
            int state = armed;
            if (lane.temporary.compare_exchange_strong(state, removing)) {
                DeleteFileW(lane.temporaryPath);
                lane.temporary.store(idle);
            }
        }
    }
}

// Ctrl+C and Ctrl+Break reach this on a thread of their own, so the Windows
// API may be called; the runtime has set the default action back before the
// call. The first interrupt is noted, for the conversions to see at their
// next step; a second one ends the process as the first would have.
extern "C" void onInterrupt(int signal) {
    int none = 0;
    if (registry.interruption.compare_exchange_strong(none, signal)) {
        std::signal(signal, onInterrupt);
        return removeTheTemporaryFiles(false);
    }
    removeTheTemporaryFiles(true);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void catchInterrupt(int signal) {
    // A signal that was ignored when tesmo started stays ignored.
    if (std::signal(signal, onInterrupt) == SIG_IGN) std::signal(signal, SIG_IGN);
}

// UTF-8 `text` in the ANSI code page, as the console shows names: a
// character the code page lacks becomes "?".
std::string inAnsiCodePage(std::string_view text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0) return std::string(text);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), units, converted.data(), size, nullptr, nullptr);
    return converted;
}

}  // namespace

void prepareProcess() {
    // The C runtime keeps descriptors 0, 1 and 2 reserved even when no handle
    // stands behind them, so no file tesmo opens can take their place; and
    // Windows has no SIGPIPE or SIGXFSZ: failed writes show as such.
    for (const int signal : {SIGINT, SIGTERM, SIGBREAK}) catchInterrupt(signal);
}

void workInSlot(unsigned slot) { ownSlot = &registry.slots[slot < mostFileThreads ? slot : 0]; }

void temporaryFilesFor(TemporaryFor use) { ownLane = use == TemporaryFor::picture ? 1 : 0; }

void removeOnInterrupt(Handle, NativeNameView path) {
    removeNothingOnInterrupt();
    SignalRegistry::Slot& slot = *ownSlot;
    SignalRegistry::Slot::Lane& lane = slot.lanes[ownLane];
    slot.making.store(true);
    constexpr std::size_t room = sizeof lane.temporaryPath / sizeof lane.temporaryPath[0];
    if (path.size() >= room) return;  // never: no path Windows takes is longer
    std::wmemcpy(lane.temporaryPath, path.data(), path.size());
    lane.temporaryPath[path.size()] = L'\0';
    lane.temporary.store(armed);
}

void madeOrNot() { ownSlot->making.store(false); }

void removeNothingOnInterrupt() {
    // A file the handler's thread is removing is waited for: the path must
    // stay as it is until then.
    std::atomic<int>& temporary = ownSlot->lanes[ownLane].temporary;
    for (int state = armed; !temporary.compare_exchange_weak(state, idle) && state != idle; state = armed) {
        if (state == removing) Sleep(0);
    }
}

bool interrupted() { return registry.interruption.load() != 0; }

void beginConverting() { ownSlot->step.store(converting); }

void endConverting() { ownSlot->step.store(notConverting); }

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
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(3);  // never: the runtime's default action ends the process, with 3
}

// The console keeps the ANSI code page (932 on a Japanese Windows).
bool standardOutputIsUtf8Terminal() { return false; }

// The Windows heap gives large blocks back on its own.
void giveBackLargeBlocks() {}

std::vector<std::string> commandLineArguments(int argc, char* argv[]) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        const int units = static_cast<int>(std::wcslen(wide[i]));
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], units, nullptr, 0, nullptr, nullptr);
        std::string& argument = arguments.emplace_back(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], units, argument.data(), size, nullptr, nullptr);
    }
    LocalFree(wide);
    return arguments;
}

void writeStandard(StandardStream stream, const char* bytes, std::size_t size) {
    // Text streams: "\n" goes out as CR LF, as Windows programs write lines.
    // Standard error's lines name files, whose names are UTF-8 here; the
    // console's messages are code page 932 already.
    // Without the memory to convert a line, it goes as it is: a file is told
    // when memory has run out too.
    std::FILE* file = stream == StandardStream::output ? stdout : stderr;
    try {
        if (stream == StandardStream::error) {
            const std::string line = inAnsiCodePage(std::string_view(bytes, size));
            (void)std::fwrite(line.data(), 1, line.size(), file);
            (void)std::fflush(file);
            return;
        }
    } catch (const std::bad_alloc&) {
    }
    (void)std::fwrite(bytes, 1, size, file);
    (void)std::fflush(file);
}

Expected<> writeStandardData(const char* bytes, std::size_t size) {
    // Straight to the handle, past the C runtime's text stream and its CR LF;
    // what that stream holds goes first.
    (void)std::fflush(stdout);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min(size, windows::mostBytesPerCall));
        DWORD written = 0;
        if (!WriteFile(output, bytes, piece, &written, nullptr)) return windows::lastError();
        if (written == 0) return Error::system(EIO);
        bytes += written;
        size -= written;
    }
    return {};
}

std::filesystem::path executablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// In the ANSI code page, as the console shows every other name.
std::string consoleName(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string name(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), name.data(), size, nullptr, nullptr);
    return name;
}

}  // namespace tesmo::platform
