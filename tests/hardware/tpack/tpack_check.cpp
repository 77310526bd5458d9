// Runs the tpack test program in the mGBA emulator library (its built-in
// BIOS) until it says it is done, and prints each case's row: its sizes and
// the cycles a byte that unpacking it took into work RAM and into video
// memory by tpack's ARM decoders, and into work RAM by the BIOS's LZ77;
// then the median and range of each over the cases, and the cycles of all
// the cases over all their bytes. Fails when any case unpacked to bytes
// other than its data.
//
//   tesmo_tpack_check <program.gba> <cases.tsv>
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// These addresses must match RESULTS and DONE in the test program. The rows start one word after
// results and take 16 bytes each, so 254 of them fit below the marker.
constexpr std::uint32_t marker = 0x03006FF0, done = 0x600DF00D, results = 0x03006000;

void quiet(mLogger*, int, mLogLevel, const char*, va_list) {}

struct Row {
    std::string name;
    unsigned long size = 0, tpack = 0, lz77 = 0;
};

// Takes its own copy, so sorting leaves the caller's order alone. An even count averages the
// middle two: 2, 3, 5, 9 gives (3 + 5) / 2 = 4. With no values there is no front or back to print,
// hence the early return.
void summary(const char* what, std::vector<double> perByte) {
    if (perByte.empty()) return;
    std::sort(perByte.begin(), perByte.end());
    const std::size_t n = perByte.size();
    const double median = n % 2 ? perByte[n / 2] : (perByte[n / 2 - 1] + perByte[n / 2]) / 2;
    std::printf("%-22s median %6.2f  range %6.2f - %6.2f cycles a byte over %zu cases\n", what, median, perByte.front(),
                perByte.back(), n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tesmo_tpack_check <program.gba> <cases.tsv>\n");
        return 2;
    }
    std::vector<Row> rows;
    std::ifstream table(argv[2]);
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        Row row;
        // Reading the name up to the tab keeps any spaces in it; the three sizes after it are
        // parsed as numbers, which skips the tabs.
        std::getline(fields, row.name, '\t');
        fields >> row.size >> row.tpack >> row.lz77;
        rows.push_back(row);
    }
    static mLogger logger{quiet, nullptr};
    mLogSetDefaultLogger(&logger);
    mCore* core = mCoreFind(argv[1]);
    if (!core || !core->init(core)) {
        std::fprintf(stderr, "tpack_check: no core takes %s\n", argv[1]);
        return 1;
    }
    mCoreInitConfig(core, nullptr);
    mCoreConfigSetValue(&core->config, "useBios", "0");
    mCoreConfigSetValue(&core->config, "skipBios", "1");
    mCoreLoadConfig(core);
    unsigned width = 0, height = 0;
    core->desiredVideoDimensions(core, &width, &height);
    // The core draws into this buffer while it runs, so it has to outlive every runFrame, though
    // its pixels are not looked at here.
    std::vector<color_t> frame(static_cast<std::size_t>(width) * height);
    core->setVideoBuffer(core, frame.data(), width);
    if (!mCoreLoadFile(core, argv[1])) {
        std::fprintf(stderr, "tpack_check: cannot load %s\n", argv[1]);
        return 1;
    }
    core->reset(core);
    int frames = 0;
    // The marker is polled between frames, and the limit ends a program that hangs after about 28
    // minutes of console time.
    while (core->busRead32(core, marker) != done && frames < 100000) {
        core->runFrame(core);
        ++frames;
    }
    if (frames == 100000) {
        std::fprintf(stderr, "tpack_check: the program never said it was done\n");
        return 1;
    }
    // The table's rows are matched to the program's by position alone, so differing counts would
    // pair wrong cases or index past rows.
    const std::uint32_t count = core->busRead32(core, results);
    if (count != rows.size()) {
        std::fprintf(stderr, "tpack_check: the program ran %u cases, the table lists %zu\n", count, rows.size());
        return 1;
    }
    int wrong = 0;
    std::vector<double> workRam, video, bios;
    double cycles[3] = {0, 0, 0}, bytes[3] = {0, 0, 0};
    unsigned long tpackBytes = 0, lz77Bytes = 0;
    std::printf("%-34s %9s %8s %8s %9s %9s %9s\n", "case", "bytes", "tpack", "lz77", "wram c/B", "vram c/B", "bios c/B");
    for (std::uint32_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        // Case 2 has its row at 0x03006000 + 4 + 32 = 0x03006024, and its flags 12 bytes on, at
        // 0x03006030.
        const std::uint32_t at = results + 4 + 16 * i;
        const std::uint32_t flags = core->busRead32(core, at + 12);
        // An empty case is divided by 1 instead of 0, so its cell shows the call's whole cycles.
        const auto perByte = [&](unsigned word) { return static_cast<double>(core->busRead32(core, at + 4 * word)) / static_cast<double>(std::max(row.size, 1ul)); };
        char cells[3][16];
        for (unsigned k = 0; k < 3; ++k) {
            // Column k was run if bit 4 + k is set, and right if bit k is. Flags 0x55 leave video
            // memory as "-", which is no failure; 0x75 make it WRONG.
            if (!(flags & (0x10u << k))) {
                std::snprintf(cells[k], sizeof cells[k], "-");
            } else if (!(flags & (1u << k))) {
                std::snprintf(cells[k], sizeof cells[k], "WRONG");
                ++wrong;
            } else {
                std::snprintf(cells[k], sizeof cells[k], "%.2f", perByte(k));
                // An empty case has no meaningful rate, so it stays out of the medians; its cycles
                // still join the totals below.
                if (row.size > 0) (k == 0 ? workRam : k == 1 ? video : bios).push_back(perByte(k));
                cycles[k] += static_cast<double>(core->busRead32(core, at + 4 * k));
                bytes[k] += static_cast<double>(row.size);
            }
        }
        tpackBytes += row.tpack;
        lz77Bytes += row.lz77;
        std::printf("%-34s %9lu %8lu %8lu %9s %9s %9s\n", row.name.c_str(), row.size, row.tpack, row.lz77, cells[0], cells[1], cells[2]);
    }
    std::printf("streams: tpack %lu bytes, lz77 %lu bytes\n", tpackBytes, lz77Bytes);
    summary("tpack, to work RAM", workRam);
    summary("tpack, to video RAM", video);
    summary("BIOS lz77, to work RAM", bios);
    // Unlike the medians, these figures weigh cases by size: 100 bytes at 10 cycles and 900 at 2
    // give a median of 6 but 2.8 over all bytes.
    const char* names[3] = {"tpack, to work RAM", "tpack, to video RAM", "BIOS lz77, to work RAM"};
    for (unsigned k = 0; k < 3; ++k) {
        if (bytes[k] > 0) std::printf("%-22s %6.2f cycles a byte over all %.0f bytes\n", names[k], cycles[k] / bytes[k], bytes[k]);
    }
    mCoreConfigDeinit(&core->config);
    core->deinit(core);
    // Counts unpackings, not cases, so one case can add up to three.
    if (wrong > 0) {
        std::fprintf(stderr, "tpack_check: %d unpackings gave other bytes than their data\n", wrong);
        return 1;
    }
    return 0;
}
