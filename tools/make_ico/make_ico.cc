// make_ico: packs PNG icons into one Windows .ico file (each image kept as PNG, which Windows
// has read since Vista), for the Windows build's resources.
//
//   make_ico OUTPUT.ico SIZE:FILE.png...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds the whole icon file in memory before opening the output, so an unreadable input leaves an
// existing output untouched. The layout is a 6-byte header, one 16-byte entry per image, then the
// PNG data. The entries carry absolute offsets, so both loops over the images must run in the same
// order. Numbers are stored low byte first.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first: 0x11223344 is stored as 44 33 22 11.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_ico OUTPUT.ico SIZE:FILE.png...\n");
        return 2;
    }
    struct Image {
        unsigned size;
        std::vector<std::uint8_t> png;
    };
    std::vector<Image> images;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto colon = arg.find(':');
        std::ifstream in(arg.substr(colon + 1), std::ios::binary);
        // Without a colon, colon + 1 wraps to 0 and the whole argument is tried as a path, so a
        // missing colon has to be tested separately from a failed open.
        if (colon == std::string::npos || !in) {
            std::fprintf(stderr, "make_ico: cannot read %s\n", argv[i]);
            return 1;
        }
        images.push_back({static_cast<unsigned>(std::atoi(arg.substr(0, colon).c_str())),
                          {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    std::vector<std::uint8_t> out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // an icon
    Put16(out, static_cast<unsigned>(images.size()));
    // Image data starts right after the entries. With two images that is 6 + 32 = 38; if the first
    // PNG has 1000 bytes, the second starts at 1038.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const Image& image : images) {
        out.push_back(static_cast<std::uint8_t>(image.size >= 256 ? 0 : image.size));  // 0 means 256
        out.push_back(static_cast<std::uint8_t>(image.size >= 256 ? 0 : image.size));
        out.push_back(0);  // no palette
        out.push_back(0);
        Put16(out, 1);   // planes
        Put16(out, 32);  // bits per pixel
        Put32(out, static_cast<std::uint32_t>(image.png.size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(image.png.size());
    }
    for (const Image& image : images) out.insert(out.end(), image.png.begin(), image.png.end());
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return file ? 0 : 1;
}
