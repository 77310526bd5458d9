#include "diagnostics/console.hpp"

#include <new>

#include "platform/process.hpp"

namespace tesmo {

namespace {

// Writes the byte `c` of a name into `at`, a control character (a line break,
// say) as \xHH, so that each file is exactly one line; returns the end.
char* putVisible(char* at, char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
        *at = c;
        return at + 1;
    }
    constexpr char digits[] = "0123456789ABCDEF";
    at[0] = '\\';
    at[1] = 'x';
    at[2] = digits[byte >> 4];
    at[3] = digits[byte & 0xF];
    return at + 4;
}

}  // namespace

void Console::reportFailure(std::string_view argument, std::string_view reason) {
    ++failures_;
    writeLine({argument, ": ", reason});
}

void Console::reportCommandLineError(std::string_view what) { writeLine({what}); }

Console::Pieces& Console::standardOutputPieces() {
    static Pieces pieces;
    return pieces;
}

void Console::flush() {
    if (pieces_) pieces_->flush(handOn());
}

platform::Expected<> Console::writeData(std::string_view bytes) {
    flush();
    if (capturedOutput_) {
        capturedOutput_->append(bytes);
        return {};
    }
    return platform::writeStandardData(bytes.data(), bytes.size());
}

// Only standard output's pieces are handed on here: a console that keeps
// what is printed has none.
void Console::write(std::string_view bytes) {
    if (bytes.empty() || quiet_) return;
    platform::writeStandard(platform::StandardStream::output, bytes.data(), bytes.size());
}

void Console::keep(std::string_view text) {
    if (text.empty() || quiet_ || lost_) return;
    // Kept for a file's turn: without the memory, what it printed is lost, and
    // it says so rather than throw where nothing can catch (a destructor).
    try {
        capturedOutput_->append(text);
    } catch (const std::bad_alloc&) {
        lost_ = true;
    }
}

void Console::writeLine(std::initializer_list<std::string_view> parts) {
    flush();
    // Built here and written in one piece, so that lines of runs in parallel
    // do not mix; a longer line (a name of KiB) goes in several.
    char line[4096];
    constexpr std::size_t room = sizeof line - 4;  // a byte written as \xHH takes four
    char* at = line;
    const auto put = [&](std::string_view text) {
        for (const char c : text) {
            at = putVisible(at, c);
            if (static_cast<std::size_t>(at - line) >= room) {
                writeErrors(std::string_view(line, static_cast<std::size_t>(at - line)));
                at = line;
            }
        }
    };
    put("tesmo: ");
    for (const std::string_view part : parts) put(part);
    *at++ = '\n';
    writeErrors(std::string_view(line, static_cast<std::size_t>(at - line)));
}

void Console::writeErrors(std::string_view bytes) {
    if (!capturedErrors_) return platform::writeStandard(platform::StandardStream::error, bytes.data(), bytes.size());
    try {
        capturedErrors_->append(bytes);
    } catch (const std::bad_alloc&) {
        lost_ = true;
    }
}

}  // namespace tesmo
