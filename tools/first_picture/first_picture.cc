// first_picture: writes the web page's first.js with the program's first picture in it, so the
// page can draw it the moment it is read, long before the program has loaded: the window's background
// (its face and sunken border, from the rectangles the program paints) and frame 0's JPEG as a
// data address, drawn at the picture area's inside, clipped to what the window shows.
//
//   first_picture TEMPLATE.js OUTPUT.js FRAME_00.jpg
//
// The template's line holding /*FIRST_PICTURE*/ becomes the picture's description:
//   const FIRST_PICTURE = {rects: [[x, y, width, height, '#rrggbb'], ...],
//                          inside: [x, y, width, height], jpeg: 'data:image/jpeg;base64,...'};
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/picture_area.h"

namespace {

std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned word = 0;
        for (std::size_t j = 0; j < 3; ++j) word = word << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        for (std::size_t j = 0; j < 4; ++j) out += j <= n ? kDigits[(word >> (18 - 6 * j)) & 63] : '=';
    }
    return out;
}

std::string Read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: first_picture TEMPLATE.js OUTPUT.js FRAME_00.jpg\n");
        return 2;
    }
    const std::string page = Read(argv[1]), jpeg = Read(argv[3]);
    const std::string marker = "/*FIRST_PICTURE*/";
    const std::size_t at = page.find(marker);
    if (page.empty() || jpeg.empty() || at == std::string::npos) {
        std::fprintf(stderr, "first_picture: cannot read %s (with its %s line) or %s\n", argv[1], marker.c_str(), argv[3]);
        return 1;
    }
    namespace pa = kerrowind::picture_area;
    std::ostringstream picture;
    picture << "const FIRST_PICTURE = {rects: [";
    for (const pa::FilledRect& r : pa::kBackground) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "%06x", static_cast<unsigned>(r.rgb));
        picture << (&r == pa::kBackground.data() ? "" : ", ") << '[' << r.x << ", " << r.y << ", " << r.width << ", "
                << r.height << ", '#" << colour << "']";
    }
    picture << "],\n    inside: [" << pa::kInsideLeft << ", " << pa::kInsideTop << ", " << pa::kVisibleInsideWidth << ", "
            << pa::kVisibleInsideHeight << "],\n    jpeg: 'data:image/jpeg;base64," << Base64(jpeg) << "'};";
    std::ofstream out(argv[2], std::ios::binary);
    out << page.substr(0, at) << picture.str() << page.substr(at + marker.size());
    if (!out) {
        std::fprintf(stderr, "first_picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
