#include "bench/real_like_art.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tesmo::bench {
namespace {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 2 + 1) {}
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state_ >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

// A picture of palette indices, 0 the transparent one.
struct Sheet {
    int width, height;  // in pixels, multiples of 8
    std::vector<std::uint8_t> pixels;

    Sheet(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
    std::uint8_t& at(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A ramp of shades of one colour: indices base, base + 1, ...
struct Ramp {
    int base, shades;
    std::uint8_t shade(int i) const { return static_cast<std::uint8_t>(base + std::clamp(i, 0, shades - 1)); }
};

// Most sets use the low colours most.
Ramp rampOf(Random& random, int colours) {
    const int shades = std::min(colours - 1, random.between(3, 5));
    const int span = colours - shades;
    return {1 + random.below(span) * random.below(span) / span, shades};
}

// A blob: an ellipse with a wobbling edge, shaded from its top left in bands
// with dithered edges, and a dark outline.
void drawBlob(Random& random, Sheet& sheet, int cx, int cy, int rx, int ry, Ramp ramp, std::uint8_t outline, int dither) {
    const int wobble = random.between(0, 3);
    const int detail = rx < 12 ? random.between(4, 20) : 0;  // speckled small things, smooth large ones
    const int phase = random.below(64);
    std::vector<std::uint8_t> in(static_cast<std::size_t>((2 * rx + 3) * (2 * ry + 3)));
    const auto inAt = [&](int x, int y) -> std::uint8_t& {
        return in[static_cast<std::size_t>((y + ry + 1) * (2 * rx + 3) + (x + rx + 1))];
    };
    for (int y = -ry; y <= ry; ++y) {
        for (int x = -rx; x <= rx; ++x) {
            const int edge = wobble * (((x * 7 + y * 13 + phase) / 5) % 3) / 3;
            const long d = 1000L * x * x / (std::max(1, rx - edge) * std::max(1, rx - edge)) +
                           1000L * y * y / (std::max(1, ry - edge) * std::max(1, ry - edge));
            if (d <= 1000) inAt(x, y) = 1;
        }
    }
    for (int y = -ry; y <= ry; ++y) {
        for (int x = -rx; x <= rx; ++x) {
            if (!inAt(x, y) || !sheet.inside(cx + x, cy + y)) continue;
            const bool border = !inAt(x - 1, y) || !inAt(x + 1, y) || !inAt(x, y - 1) || !inAt(x, y + 1);
            if (border && outline != 0) {
                sheet.at(cx + x, cy + y) = outline;
                continue;
            }
            // Light from the top left, in bands; a band's edge dithered.
            const int light = ((x + rx) * 2 + (y + ry) * 3) * ramp.shades / (2 * rx + 3 * ry + 5);
            const int fine = ((x + rx) * 2 + (y + ry) * 3) * ramp.shades * 4 / (2 * rx + 3 * ry + 5) % 4;
            int band = dither > 0 && fine == 3 && ((x + y) & 1) ? light + 1 : light;
            if (random.chance(detail)) band += random.between(-1, 1);
            sheet.at(cx + x, cy + y) = ramp.shade(band);
        }
    }
}

// An 8 x 8 or 16 x 16 texture of a terrain: flat, checked, speckled or striped.
std::vector<std::uint8_t> texture(Random& random, int size, Ramp ramp) {
    std::vector<std::uint8_t> t(static_cast<std::size_t>(size * size));
    const int style = random.below(100);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int shade = 0;
            if (style < 70) {
                shade = 0;
            } else if (style < 78) {
                shade = (x + y) & 1;
            } else if (style < 90) {
                shade = random.chance(2) ? random.between(1, 2) : 0;
            } else if (style < 95) {
                shade = (y / 2) % 2;
            } else {
                shade = random.chance(15) ? 1 : 0;
            }
            t[static_cast<std::size_t>(y * size + x)] = ramp.shade(shade);
        }
    }
    return t;
}

// A map: regions of terrains, each its texture repeated, water or sky flat,
// and things standing on it.
void drawMap(Random& random, Sheet& sheet, int colours) {
    const int terrains = random.between(3, 6);
    std::vector<std::vector<std::uint8_t>> textures;
    const int size = random.chance(50) ? 8 : 16;
    for (int t = 0; t < terrains; ++t) textures.push_back(texture(random, size, rampOf(random, colours)));
    // Regions: the nearest of a few seeds, with a jagged edge.
    const int seeds = random.between(3, 6);
    std::vector<int> sx(static_cast<std::size_t>(seeds)), sy(static_cast<std::size_t>(seeds)), st(static_cast<std::size_t>(seeds));
    for (int s = 0; s < seeds; ++s) {
        sx[static_cast<std::size_t>(s)] = random.below(sheet.width);
        sy[static_cast<std::size_t>(s)] = random.below(sheet.height);
        st[static_cast<std::size_t>(s)] = random.chance(15) ? -1 : random.below(terrains);  // -1: blank
    }
    for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x) {
            long best = -1;
            int terrain = 0;
            const int jag = ((x / 4 * 31 + y / 4 * 17) % 7) * 3;
            for (int s = 0; s < seeds; ++s) {
                const long dx = x - sx[static_cast<std::size_t>(s)] + jag, dy = y - sy[static_cast<std::size_t>(s)];
                const long d = dx * dx + dy * dy;
                if (best < 0 || d < best) {
                    best = d;
                    terrain = st[static_cast<std::size_t>(s)];
                }
            }
            if (terrain >= 0) {
                sheet.at(x, y) = textures[static_cast<std::size_t>(terrain)][static_cast<std::size_t>((y % size) * size + x % size)];
            }
        }
    }
    const int things = sheet.width * sheet.height / random.between(1200, 5000);
    for (int i = 0; i < things; ++i) {
        const int r = random.between(2, 7);
        drawBlob(random, sheet, random.below(sheet.width), random.below(sheet.height), r, r + random.between(-1, 2),
                 rampOf(random, colours), static_cast<std::uint8_t>(random.between(1, colours - 1)), random.below(2));
    }
}

// Sprites: frames of one size, each a thing on transparency, the frames of
// one animation alike but moved a little; some frames left blank.
void drawSprites(Random& random, Sheet& sheet, int colours) {
    const int frame = 8 << random.between(1, 3);
    const Ramp body = rampOf(random, colours), detail = rampOf(random, colours);
    const auto outline = static_cast<std::uint8_t>(random.between(1, colours - 1));
    const int rx = random.between(frame / 5, frame / 2 - 1), ry = random.between(frame / 5, frame / 2 - 1);
    for (int fy = 0; fy + frame <= sheet.height; fy += frame) {
        for (int fx = 0; fx + frame <= sheet.width; fx += frame) {
            if (random.chance(15)) continue;
            const int dx = random.between(-2, 2), dy = random.between(-2, 2);
            drawBlob(random, sheet, fx + frame / 2 + dx, fy + frame / 2 + dy, std::max(2, rx + random.between(-2, 1)),
                     std::max(2, ry + random.between(-2, 1)), body, outline, 1);
            drawBlob(random, sheet, fx + frame / 2 + dx + rx / 2, fy + frame / 2 + dy - ry / 3, std::max(1, rx / 3),
                     std::max(1, ry / 3), detail, outline, 0);
        }
    }
}

// A backdrop: a few large soft shapes, clouds or hills, on a flat or blank sky.
void drawBackdrop(Random& random, Sheet& sheet, int colours) {
    if (random.chance(70)) {
        const auto sky = static_cast<std::uint8_t>(random.between(1, colours - 1));
        std::fill(sheet.pixels.begin(), sheet.pixels.end(), sky);
    }
    const int shapes = random.between(2, 8);
    for (int i = 0; i < shapes; ++i) {
        const int rx = random.between(sheet.width / 10 + 2, sheet.width / 3 + 2);
        drawBlob(random, sheet, random.below(sheet.width), random.below(sheet.height), rx, rx / 2 + 1,
                 rampOf(random, colours), 0, 1);
    }
}

// The sheet's characters in reading order, 8 x 8 pixels each, row by row;
// 4 bits a pixel two to a byte, the left one low.
void appendCharacters(const Sheet& sheet, bool fourBits, std::vector<std::byte>& out) {
    for (int ty = 0; ty < sheet.height; ty += 8) {
        for (int tx = 0; tx < sheet.width; tx += 8) {
            for (int y = 0; y < 8; ++y) {
                const std::uint8_t* row = &sheet.pixels[static_cast<std::size_t>(ty + y) * static_cast<std::size_t>(sheet.width) +
                                                        static_cast<std::size_t>(tx)];
                if (fourBits) {
                    for (int x = 0; x < 8; x += 2) out.push_back(std::byte((row[x] & 15) | (row[x + 1] & 15) << 4));
                } else {
                    for (int x = 0; x < 8; ++x) out.push_back(std::byte(row[x]));
                }
            }
        }
    }
}

}  // namespace

std::vector<std::byte> realLikeArt(std::size_t size) {
    Random random(13);
    std::vector<std::byte> out;
    out.reserve(size + (1 << 20));
    // Sets of the sizes real ones come in, over and over: maps of 128 and
    // 64 KiB, backdrops and sprites of 64 and 32 KiB, and small sprite
    // sheets; a fifth of the bytes 4 bits a pixel.
    struct Set {
        int kilobytes;
        char kind;  // 'm' map, 'b' backdrop, 's' sprites
        bool fourBits;
    };
    static constexpr Set sets[] = {{128, 'm', false}, {128, 'm', false}, {64, 'm', true},  {128, 'm', false},
                                   {64, 'b', false},  {128, 'm', false}, {64, 'm', true},  {32, 'b', true},
                                   {64, 'b', false},  {32, 's', false}, {32, 'b', false}, {16, 's', true},
                                   {2, 's', false},   {2, 's', true},   {2, 's', false},  {2, 's', false}};
    for (std::size_t next = 0; out.size() < size; ++next) {
        const Set& set = sets[next % std::size(sets)];
        const int characters = set.kilobytes * 1024 / (set.fourBits ? 32 : 64);
        const int wide = std::min(characters, set.kilobytes >= 128 ? 64 : 32);
        Sheet sheet(wide * 8, characters / wide * 8);
        const int colours = set.fourBits ? 16 : random.between(12, 28);
        if (set.kind == 'm') {
            drawMap(random, sheet, colours);
        } else if (set.kind == 'b') {
            drawBackdrop(random, sheet, colours);
        } else {
            drawSprites(random, sheet, colours);
        }
        appendCharacters(sheet, set.fourBits, out);
    }
    out.resize(size);
    return out;
}

}  // namespace tesmo::bench
