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
// least a picture deflated on that many cores can take.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t window = 32 * 1024;

// One block, raw deflate, primed with what comes before it.
std::vector<unsigned char> deflateBlock(const std::string& rows, std::size_t from, std::size_t to, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::exit(1);
    const std::size_t primed = std::min(from, window);
    auto* bytes = reinterpret_cast<Bytef*>(const_cast<char*>(rows.data()));
    if (primed > 0) deflateSetDictionary(&stream, bytes + from - primed, static_cast<uInt>(primed));
    std::vector<unsigned char> out(deflateBound(&stream, to - from) + 16);
    stream.next_in = bytes + from;
    stream.avail_in = static_cast<uInt>(to - from);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const bool last = to == rows.size();
    if (deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH) == Z_STREAM_ERROR) std::exit(1);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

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
        const auto start = std::chrono::steady_clock::now();
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i; (i = next++) < count;) {
                const std::size_t from = i * block, to = std::min(rows.size(), from + block);
                parts[i] = deflateBlock(rows, from, to, level);
                checks[i] = adler32(1, reinterpret_cast<const Bytef*>(rows.data()) + from, static_cast<uInt>(to - from));
            }
        };
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
        work();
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
