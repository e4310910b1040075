// first_picture: puts the program's first picture into the web page, so the page shows it the
// moment it is read, long before the program has loaded: frame 0's JPEG as a data address in
// the page itself (an image over the canvas, shown with the page's first paint), and the
// window's background (its face and sunken border, from the rectangles the program paints) with
// where frame 0 goes, for first.js to draw them both into the canvas, clipped to what the window
// shows.
//
//   first_picture page TEMPLATE.html OUTPUT.html FRAME_00.jpg
//   first_picture script TEMPLATE.js OUTPUT.js
//
// The page's <!--FIRST_PICTURE--> becomes the image; the script's /*FIRST_PICTURE*/ becomes
//   const FIRST_PICTURE = {rects: [[x, y, width, height, '#rrggbb'], ...],
//                          inside: [x, y, width, height], jpeg: <the image's data address>};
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
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "page" && argc == 5) || (mode == "script" && argc == 4))) {
        std::fprintf(stderr, "usage: first_picture page TEMPLATE.html OUTPUT.html FRAME_00.jpg\n"
                             "       first_picture script TEMPLATE.js OUTPUT.js\n");
        return 2;
    }
    const std::string text = Read(argv[2]);
    const std::string jpeg = mode == "page" ? Read(argv[4]) : "";
    const std::string marker = mode == "page" ? "<!--FIRST_PICTURE-->" : "/*FIRST_PICTURE*/";
    const std::size_t at = text.find(marker);
    if (text.empty() || (mode == "page" && jpeg.empty()) || at == std::string::npos) {
        std::fprintf(stderr, "first_picture: cannot read %s (with its %s) or the frame\n", argv[2], marker.c_str());
        return 1;
    }
    namespace pa = kerrowind::picture_area;
    std::ostringstream picture;
    if (mode == "page") {
        picture << "<img id=\"first-picture\" src=\"data:image/jpeg;base64," << Base64(jpeg)
                << "\" alt=\"\" elementtiming=\"first-picture\">";
    } else {
        picture << "const FIRST_PICTURE = {rects: [";
        for (const pa::FilledRect& r : pa::kBackground) {
            char colour[8];
            std::snprintf(colour, sizeof colour, "%06x", static_cast<unsigned>(r.rgb));
            picture << (&r == pa::kBackground.data() ? "" : ", ") << '[' << r.x << ", " << r.y << ", " << r.width
                    << ", " << r.height << ", '#" << colour << "']";
        }
        picture << "],\n  inside: [" << pa::kInsideLeft << ", " << pa::kInsideTop << ", " << pa::kVisibleInsideWidth
                << ", " << pa::kVisibleInsideHeight << "],\n  jpeg: document.getElementById('first-picture').src};";
    }
    std::ofstream out(argv[3], std::ios::binary);
    out << text.substr(0, at) << picture.str() << text.substr(at + marker.size());
    if (!out) {
        std::fprintf(stderr, "first_picture: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
