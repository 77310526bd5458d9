// What tesmo tells the user: the console messages on standard output, in
// whole pieces, and one line on standard error for each file that failed.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "diagnostics/messages.hpp"
#include "diagnostics/whole_pieces.hpp"
#include "platform/error.hpp"

namespace tesmo {

enum class Encoding { cp932, utf8 };

class Console {
public:
    // The process's standard output and standard error, messages in
    // `encoding`; nothing at all on standard output when `quiet`.
    explicit Console(Encoding encoding, bool quiet = false)
        : encoding_(encoding), quiet_(quiet), pieces_(&standardOutputPieces()) {}

    // A console that collects its two streams in strings (tests, fuzzing).
    Console(std::string& output, std::string& errors, Encoding encoding = Encoding::cp932)
        : encoding_(encoding), capturedOutput_(&output), capturedErrors_(&errors) {}

    // A console that keeps what is printed to it, in `like`'s encoding and
    // quietness: that of a file converted before its turn, whose words are
    // printed on `like` in the turn.
    Console(const Console& like, std::string& output, std::string& errors)
        : encoding_(like.encoding_), quiet_(like.quiet_), capturedOutput_(&output), capturedErrors_(&errors) {}

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console() { flush(); }

    // The encoding and quietness that the options chose, before anything is printed.
    void choose(Encoding encoding, bool quiet) {
        encoding_ = encoding;
        quiet_ = quiet;
    }

    // Whether anything printed reaches standard output: not with -q, so a
    // listing need not even be made.
    bool prints() const { return !quiet_; }

    void print(const Text& text) { print(encoding_ == Encoding::utf8 ? text.utf8 : text.cp932); }

    // ASCII text of the file's own, such as a block's tag.
    void print(std::string_view ascii) {
        if (!pieces_) return keep(ascii);
        pieces_->append(std::as_bytes(std::span(ascii)), handOn());
    }

    // A line with its numbers in signed decimal. A cell file prints one for
    // every record, so it goes straight into the buffer in one piece.
    template <std::size_t Holes, class... Numbers>
    void print(const Pattern<Holes>& pattern, Numbers... numbers) {
        static_assert(sizeof...(Numbers) == Holes);
        char kept[longestLine];
        char* const start = pieces_ ? reinterpret_cast<char*>(pieces_->end()) : kept;
        char* at = copy(start, pattern.pieces[0]);
        std::size_t piece = 1;
        ((at = copy(writeNumber(at, static_cast<std::int32_t>(numbers)), pattern.pieces[piece++])), ...);
        const auto length = static_cast<std::size_t>(at - start);
        if (!pieces_) return keep(std::string_view(kept, length));
        pieces_->added(length, handOn());
    }

    // Writes "tesmo: <argument>: <reason>" as one line on standard error,
    // after everything printed so far, so that the two streams keep their
    // order where they meet (a terminal, a log). Without allocating: a file
    // is told when memory has run out too.
    void reportFailure(std::string_view argument, std::string_view reason);

    // How many files reportFailure() has told of.
    int failuresReported() const { return failures_; }

    // Writes "tesmo: <what>" as one line on standard error, for a command
    // line that cannot be carried out; without allocating, as above.
    void reportCommandLineError(std::string_view what);

    // Whether a console that keeps what is printed lost some of it, memory
    // having run out: it keeps nothing more then.
    bool lostText() const { return lost_; }

    // Hands everything buffered to standard output.
    void flush();
    // Writes `bytes` to standard output as they are, quiet or not: an
    // output, a report or a header that goes there (-o -, --report -) in
    // place of the messages. Unlike a message, a failure to write it counts.
    platform::Expected<> writeData(std::string_view bytes);

private:
    // Standard output gets whole pieces until the end or an error line, so
    // that a listing going to a file is written at multiples of their size;
    // room past a piece's end takes a line begun before it.
    using Pieces = WholePieces<longestLine>;
    // Standard output's, of which there is one: a console that keeps what is
    // printed has none, and takes no room of a thread's stack for one.
    static Pieces& standardOutputPieces();
    struct HandOn {
        Console* console;
        void operator()(std::span<const std::byte> bytes) const {
            console->write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
    };
    HandOn handOn() { return {this}; }
    // Adds `text` to what a console that keeps what is printed holds.
    void keep(std::string_view text);
    // A listing's numbers are mostly of one or two digits, which are written
    // here without a call; longer ones go to std::to_chars.
    static char* writeNumber(char* at, std::int32_t number) {
        static constexpr char pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839404142434445464748495051525354"
            "555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
        *at = '-';
        at += number < 0;
        const std::uint32_t magnitude = number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
        if (magnitude < 10) {
            *at = static_cast<char>('0' + magnitude);
            return at + 1;
        }
        if (magnitude < 100) {
            std::memcpy(at, pairs + 2 * magnitude, 2);
            return at + 2;
        }
        return std::to_chars(at, at + digitsOfNumber, magnitude).ptr;
    }
    static char* copy(char* at, std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        return at + piece.size();
    }
    void write(std::string_view bytes);
    // Writes "tesmo: " and `parts` as one line on standard error.
    void writeLine(std::initializer_list<std::string_view> parts);
    void writeErrors(std::string_view bytes);

    Encoding encoding_;
    bool quiet_ = false;
    int failures_ = 0;
    bool lost_ = false;
    std::string* capturedOutput_ = nullptr;
    std::string* capturedErrors_ = nullptr;
    Pieces* pieces_ = nullptr;  // standard output's, when its bytes go there
};

}  // namespace tesmo
