// The process on Windows: the locale, interrupts, the standard streams.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/installation.hpp"
#include "platform/interrupts.hpp"
#include "platform/process.hpp"

namespace tesmo::platform {
namespace {

enum TemporaryState : int { idle, armed, removing };

// Everything that the interrupt handler reads or writes, and nothing else of
// the process's at namespace scope.
struct SignalRegistry {
    // The temporary file of one thread that converts.
    struct Slot {
        std::atomic<int> temporary{idle};
        std::atomic<bool> making{false};  // while the armed file may be coming into being
        wchar_t temporaryPath[32768];  // while armed: the longest path Windows takes, and its NUL
    } slots[mostFileThreads];
    std::atomic<bool> ending{false};  // an interrupt is removing the files: make no more
    std::atomic<bool> saying{false};
    std::size_t lineSize = 0;
    char line[4096];  // while saying: the line an interrupt writes
};

SignalRegistry registry;
thread_local SignalRegistry::Slot* ownSlot = &registry.slots[0];

// Ctrl+C and Ctrl+Break reach this on a thread of their own, so the Windows
// API may be called. The default action, set again, then ends the process.
extern "C" void onInterrupt(int signal) {
    registry.ending.store(true);
    for (SignalRegistry::Slot& slot : registry.slots) {
        // A file that is being made is registered already: it is removed once it stands.
        while (slot.making.load()) Sleep(0);
        int state = armed;
        if (slot.temporary.compare_exchange_strong(state, removing)) DeleteFileW(slot.temporaryPath);
    }
    if (registry.saying.exchange(false)) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), registry.line, static_cast<DWORD>(registry.lineSize), &written, nullptr);
    }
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

void removeOnInterrupt(Handle, NativeNameView path) {
    removeNothingOnInterrupt();
    SignalRegistry::Slot& slot = *ownSlot;
    slot.making.store(true);
    if (registry.ending.load()) {
        slot.making.store(false);
        for (;;) Sleep(INFINITE);  // the process is ending by an interrupt
    }
    constexpr std::size_t room = sizeof slot.temporaryPath / sizeof slot.temporaryPath[0];
    if (path.size() >= room) return;  // never: no path Windows takes is longer
    std::wmemcpy(slot.temporaryPath, path.data(), path.size());
    slot.temporaryPath[path.size()] = L'\0';
    slot.temporary.store(armed);
}

void stopIfInterrupted() {
    if (registry.ending.load()) {
        for (;;) Sleep(INFINITE);
    }
}

void madeOrNot() { ownSlot->making.store(false); }

void removeNothingOnInterrupt() {
    int state = armed;
    if (ownSlot->temporary.compare_exchange_strong(state, idle) || state == idle) return;
    // The handler's thread is removing the file and ending the process: the
    // path must stay as it is until then.
    for (;;) Sleep(INFINITE);
}

void sayOnInterrupt(std::string_view utf8) {
    // Changed only between conversions, when the handler's thread may run
    // at any moment: it takes the line whole or not at all.
    registry.saying.store(false);
    if (utf8.empty()) return;
    const std::string converted = inAnsiCodePage(utf8);
    std::string_view text = converted;
    // Written as it stands, so its line ends as a Windows program's do.
    if (text.ends_with('\n')) text.remove_suffix(1);
    registry.lineSize = std::min(text.size(), sizeof registry.line - 2);
    std::memcpy(registry.line, text.data(), registry.lineSize);
    registry.line[registry.lineSize++] = '\r';
    registry.line[registry.lineSize++] = '\n';
    registry.saying.store(true);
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
    std::FILE* file = stream == StandardStream::output ? stdout : stderr;
    if (stream == StandardStream::error) {
        const std::string line = inAnsiCodePage(std::string_view(bytes, size));
        (void)std::fwrite(line.data(), 1, line.size(), file);
    } else {
        (void)std::fwrite(bytes, 1, size, file);
    }
    (void)std::fflush(file);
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
