// The compressed streams that the machine's BIOS unpacks straight into
// memory: a 4-byte header (the type in the low byte, the data's size above
// it), the body, and zero bytes to a multiple of 4. A chain packs the data
// by one method, then that whole stream by the next, up to three.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace tesmo::compression {

using Bytes = std::span<const std::byte>;

// The methods of methods.def, in its order.
enum class Method : std::uint8_t {
#define TESMO_METHOD(name, type, joinsChains) name,
#include "compression/methods.def"
#undef TESMO_METHOD
};

struct MethodRow {
    Method method;
    std::string_view name;  // as --compress names it
    unsigned type;          // the stream's type byte
    bool joinsChains;
};

// Every method, in the order auto tries them.
std::span<const MethodRow> methodRows();

std::string_view nameOf(Method method);
unsigned typeOf(Method method);

// The most a stream's header can say it holds.
inline constexpr std::uint64_t largestData = 0xFFFFFF;

// The most methods a chain holds: the most calls a loader makes.
inline constexpr std::size_t mostMethods = 3;

// Methods in packing order: the data packed by the first, that stream by
// the next, and so on; the last one's stream is what a file holds.
class Chain {
public:
    Chain() : Chain(Method::none) {}
    explicit Chain(Method first) : methods_{first}, size_(1) {}

    std::span<const Method> methods() const { return {methods_.data(), size_}; }
    std::size_t size() const { return size_; }
    Method last() const { return methods_[size_ - 1]; }
    // This chain and one method more; at most mostMethods in all.
    Chain then(Method next) const;
    // "rle+lz77": the methods' names joined by "+".
    std::string_view name() const;
    // Of two streams as short, whether this one is taken before `other`:
    // fewer methods first, then the earlier method of methods.def, method by
    // method in packing order.
    bool before(const Chain& other) const;

    bool operator==(const Chain& other) const {
        return size_ == other.size_ && std::equal(methods().begin(), methods().end(), other.methods().begin());
    }

private:
    std::array<Method, mostMethods> methods_{};
    std::size_t size_;
};

// A method's name, or 1 to mostMethods names of methods that join chains
// joined by "+", in any case: "lz77", "RLE+lz77".
std::optional<Chain> chainNamed(std::string_view text);

// What --compress asks for: one chain, or the shortest of none and every
// chain of at most maxCalls methods.
struct Packing {
    std::optional<Chain> chain;  // none: auto's choice
    unsigned maxCalls = 1;       // for auto, 1 to mostMethods
};

// "auto" in any case, or a chain.
std::optional<Packing> packingNamed(std::string_view text);

struct Stream {
    Chain chain;  // the one written: for auto, the one chosen
    std::vector<std::byte> bytes;  // none where `isData`
    // The sizes of the streams inside this one, added up: the work RAM a
    // loader unpacks them into. 0 for one method.
    std::uint64_t bufferBytes = 0;
    // auto's none, left unmade where the caller writes it from the data:
    // noneHeader(), the data as it stands, then zero bytes to a multiple of 4.
    bool isData = false;
};

// The header of a stream of none of `size` bytes (at most largestData).
std::array<std::byte, 4> noneHeader(std::uint64_t size);

// A stage whose data a stream cannot hold.
struct TooLarge {
    std::size_t stage;    // its index in the chain: 0 for the data itself
    std::uint64_t bytes;  // its data's size
};

// Threads that auto's stages run on side by side, and that a stage spreads
// its own work over.
class Workers {
public:
    // How many parts are worth running at once.
    virtual std::size_t width() const = 0;
    // Runs part(0) to part(count - 1) at once and returns when all are done.
    // No part throws.
    virtual void run(std::size_t count, const std::function<void(std::size_t)>& part) const = 0;

protected:
    ~Workers() = default;
};

// What auto holds at most beside the data, of the streams it makes and of
// its encoders' work at once, unless one stage alone needs more; and the
// data's size more once it has let the data go.
inline constexpr std::uint64_t searchMemory = 22u << 20;

// How the data may be let go once no stage needs it, so that its memory
// stops counting: a mapped file's pages given back, a copy freed.
struct DataRelease {
    std::function<void()> letGo;  // none: the data is kept
    // Whether the data may still be read once let go, as a mapped file's
    // pages, read again from the file: then a stage may read it again, and
    // it may be let go more than once.
    bool readableAfter = false;
};

// `data` packed as `packing` asks. A chain whose stages are each the
// stream stage() makes for its own input, or the first stage whose data is
// over largestData; auto passes over such chains, and its stages run side by
// side on `workers`, if given, in at most `memory` bytes beside the data:
// the stream is the same on any number of threads. Where auto chooses none
// and `noneAsData`, the stream is left unmade (Stream::isData). The data
// is let go by `release` once no stage left needs it: a chain of two or
// more after its first stage; auto once its first stages are made, or, data
// that can be read again, where it needs the room. Data that cannot is kept
// while auto's best is none, or a best it let go for room is to be made
// again from it.
std::variant<Stream, TooLarge> compress(const Packing& packing, Bytes data, const Workers* workers = nullptr,
                                        std::uint64_t memory = searchMemory, bool noneAsData = false,
                                        const DataRelease& release = {});

// How many times each byte value stands in some data.
using ByteCounts = std::array<std::uint64_t, 256>;

// `data` (at most largestData bytes) as one stream of `method`, its
// encoder's work spread over `workers` where it can be (lz77's, tpack's):
// the stream is the same on any number of threads. `counts`, if given, are
// those of `data`, which Huffman then need not count again.
std::vector<std::byte> stage(Method method, Bytes data, const Workers* workers = nullptr,
                             const ByteCounts* counts = nullptr);

// The size of the stream stage() makes, found without making it: in no
// more memory than its encoder's work.
std::uint64_t stageBytes(Method method, Bytes data, const Workers* workers = nullptr);

}  // namespace tesmo::compression
