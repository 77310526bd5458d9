// The floor of a picture: zlib deflating the picture's filtered rows, nothing
// else.
//
//   deflate_floor ROWS OUT [LEVEL [THREADS BLOCK]]
//
// reads ROWS whole, deflates them at LEVEL (1 unless told), writes the zlib
// stream to OUT, so that its size can be set beside the picture's, and prints
// the nanoseconds that the deflate alone took (the reading and writing are
// not the floor's work). With THREADS the rows are cut into blocks of BLOCK
// bytes deflated side by side on as many threads, each primed with the 32 KiB
// before it and ended on a byte, so that the blocks join into one stream: the
// least a picture deflated on that many cores can take. Each thread's zlib
// state is made before the clock starts and kept from block to block, as a
// picture's are.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t window = 32 * 1024;

// One thread's zlib state, made before the clock starts and kept from block
// to block, and room for the most a block deflates to: only the deflate is
// timed.
struct Deflater {
    z_stream stream{};
    std::vector<unsigned char> room;

    Deflater(int level, std::size_t block) {
        if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::exit(1);
        room.resize(deflateBound(&stream, block) + 16);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater() { deflateEnd(&stream); }

    // One block, raw deflate, primed with what comes before it.
    std::vector<unsigned char> deflateBlock(const std::string& rows, std::size_t from, std::size_t to) {
        deflateReset(&stream);
        const std::size_t primed = std::min(from, window);
        auto* bytes = reinterpret_cast<Bytef*>(const_cast<char*>(rows.data()));
        if (primed > 0) deflateSetDictionary(&stream, bytes + from - primed, static_cast<uInt>(primed));
        stream.next_in = bytes + from;
        stream.avail_in = static_cast<uInt>(to - from);
        stream.next_out = room.data();
        stream.avail_out = static_cast<uInt>(room.size());
        const bool last = to == rows.size();
        if (deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH) == Z_STREAM_ERROR) std::exit(1);
        return {room.begin(), room.begin() + static_cast<std::ptrdiff_t>(room.size() - stream.avail_out)};
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: deflate_floor ROWS OUT [LEVEL [THREADS BLOCK]]\n");
        return 2;
    }
    std::string rows;
    if (std::FILE* in = std::fopen(argv[1], "rb")) {
        char piece[1 << 16];
        for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, in)) > 0;) rows.append(piece, got);
        std::fclose(in);
    }
    const int level = argc > 3 ? std::atoi(argv[3]) : 1;
    const unsigned threads = argc > 5 ? static_cast<unsigned>(std::max(1, std::atoi(argv[4]))) : 0;
    const std::size_t block = argc > 5 ? static_cast<std::size_t>(std::atoll(argv[5])) : 0;

    std::vector<unsigned char> out;
    std::chrono::steady_clock::duration took{};
    if (threads == 0) {
        z_stream stream{};
        if (deflateInit(&stream, level) != Z_OK) return 1;
        out.resize(deflateBound(&stream, rows.size()));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rows.data()));
        stream.avail_in = static_cast<uInt>(rows.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const auto start = std::chrono::steady_clock::now();
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) return 1;
        took = std::chrono::steady_clock::now() - start;
        out.resize(stream.total_out);
        deflateEnd(&stream);
    } else {
        const std::size_t count = std::max<std::size_t>(1, (rows.size() + block - 1) / block);
        std::vector<std::vector<unsigned char>> parts(count);
        std::vector<uLong> checks(count);
        std::vector<std::unique_ptr<Deflater>> deflaters;
        for (unsigned i = 0; i < threads; ++i) deflaters.push_back(std::make_unique<Deflater>(level, block));
        const auto start = std::chrono::steady_clock::now();
        std::atomic<std::size_t> next{0};
        const auto work = [&](Deflater& deflater) {
            for (std::size_t i; (i = next++) < count;) {
                const std::size_t from = i * block, to = std::min(rows.size(), from + block);
                parts[i] = deflater.deflateBlock(rows, from, to);
                checks[i] = adler32(1, reinterpret_cast<const Bytef*>(rows.data()) + from, static_cast<uInt>(to - from));
            }
        };
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work, std::ref(*deflaters[i]));
        work(*deflaters[0]);
        for (std::thread& helper : helpers) helper.join();
        uLong adler = 1;
        for (std::size_t i = 0; i < count; ++i) {
            adler = adler32_combine(adler, checks[i], static_cast<z_off_t>(std::min(block, rows.size() - i * block)));
        }
        took = std::chrono::steady_clock::now() - start;
        out = {0x78, 0x01};
        for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(adler >> shift));
    }
    std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                   static_cast<std::streamsize>(out.size()));
    std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
    return 0;
}
