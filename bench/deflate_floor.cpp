// The floor of a picture: zlib's fastest level deflating the picture's
// filtered rows in one zlib stream, nothing else.
//
//   deflate_floor ROWS OUT [LEVEL]
//
// reads ROWS whole, deflates them at LEVEL (1 unless told), writes the stream
// to OUT, so that its size can be set beside the picture's, and prints the
// nanoseconds that the deflate alone took (the reading and writing are not
// the floor's work).
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: deflate_floor ROWS OUT [LEVEL]\n");
        return 2;
    }
    std::string rows;
    if (std::FILE* in = std::fopen(argv[1], "rb")) {
        char piece[1 << 16];
        for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, in)) > 0;) rows.append(piece, got);
        std::fclose(in);
    }
    const int level = argc > 3 ? std::atoi(argv[3]) : 1;
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK) return 1;
    std::vector<unsigned char> out(deflateBound(&stream, rows.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rows.data()));
    stream.avail_in = static_cast<uInt>(rows.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const auto start = std::chrono::steady_clock::now();
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) return 1;
    const auto took = std::chrono::steady_clock::now() - start;
    out.resize(stream.total_out);
    deflateEnd(&stream);
    std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                   static_cast<std::streamsize>(out.size()));
    std::printf("%lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
    return 0;
}
