// The process on POSIX systems: standard descriptors, signals, the terminal.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "platform/process.hpp"

namespace tesmo::platform {
namespace {

std::atomic<const char*> toRemove{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read inside a signal handler");

// Only async-signal-safe calls here. The handler resets itself, so the
// signal raised again ends the process once the handler returns.
extern "C" void onInterrupt(int signal) {
    if (const char* path = toRemove.load()) ::unlink(path);
    ::raise(signal);
}

void catchInterrupt(int signal) {
    struct sigaction action {};
    // A signal that was ignored when tesmo started (nohup, a background job) stays ignored.
    if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;
    action = {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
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
    ignore(SIGPIPE);
    ignore(SIGXFSZ);
}

void removeOnInterrupt(const char* path) { toRemove.store(path); }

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

}  // namespace tesmo::platform
