// JPEG through the libjpeg API, where every encoder setting can be stated; PNG through zlib.
#include "image_files.h"

#include <csetjmp>
#include <cstdio>
#include <cmath>
#include <cstring>

#include <jpeglib.h>
#include <zlib.h>

namespace render {
namespace {

// Turns pixels held in memory into JPEG or PNG bytes, and scales pictures down for icons and
// contact sheets. The encoders return false and fill the error text on failure. libjpeg reports
// fatal errors through a callback, so OnJpegError jumps back into EncodeJpeg, which cleans up
// there. The contact sheet is assembled as an ordinary RGB image and then goes through EncodePng.
struct ErrorManager {
    // Must stay the first member: libjpeg keeps a pointer to it, which OnJpegError casts back to
    // the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler never return. The text is formatted before the jump, while
// the compressor still exists.
void OnJpegError(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->escape, 1);
}

}  // namespace

// Expects tightly packed rows of 3 bytes a pixel. The output is replaced only after compression
// has finished.
bool EncodeJpeg(const Image& image, std::vector<std::uint8_t>* out, std::string* err) {
    jpeg_compress_struct cinfo{};
    ErrorManager jerr{};
    // Installed before the compressor is created, since creation can itself fail. jpeg_std_error
    // fills in the default handler, so the override has to follow it.
    cinfo.err = jpeg_std_error(&jerr.base);
    jerr.base.error_exit = OnJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(jerr.escape)) {
        *err = std::string("jpeg: ") + jerr.message;
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates this buffer and enlarges it as needed, but destroying the compressor does
    // not release it; that is left to the caller.
    jpeg_mem_dest(&cinfo, &buffer, &size);

    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs the input colour space set first, and overwrites the other settings, so each choice of
    // our own comes after it.
    jpeg_set_defaults(&cinfo);
    // Also resets the sampling factors and the header flags, so it must precede those assignments.
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    // Standard tables scaled to quality 75, limited to baseline values.
    jpeg_set_quality(&cinfo, 75, TRUE);

    // Sequential Huffman coding with the standard tables, not optimised, not arithmetic.
    cinfo.optimize_coding = FALSE;
    cinfo.arith_code = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.smoothing_factor = 0;

    // 4:2:0: luma at full resolution, both chroma components halved each way.
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }

    // JFIF 1.01 with 96 x 96 dots per inch; no Adobe segment (JFIF carries no thumbnail here).
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 1;
    cinfo.X_density = 96;
    cinfo.Y_density = 96;
    cinfo.write_Adobe_marker = FALSE;

    jpeg_start_compress(&cinfo, TRUE);
    // The library advances next_scanline itself as it accepts rows.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            &image.rgb[static_cast<size_t>(cinfo.next_scanline) * image.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    out->assign(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return true;
}

namespace {

void PutBigEndian32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<std::uint8_t>(x >> shift));
}

// The type must have four characters. The checksum covers type and data but not the length, so its
// start is noted after the length is written.
void PutChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    PutBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uLong crc = crc32(0L, png.data() + start, static_cast<uInt>(png.size() - start));
    PutBigEndian32(png, static_cast<std::uint32_t>(crc));
}

}  // namespace

// The channel count comes from the buffer size: 64 x 64 pixels in 16384 bytes gives 4. Width and
// height must not be zero.
bool EncodePng(const Image& image, std::vector<std::uint8_t>* out, std::string* err) {
    const int channels = static_cast<int>(image.rgb.size() / (static_cast<size_t>(image.width) * image.height));
    if (channels != 3 && channels != 4) {
        *err = "png: expected 3 or 4 bytes a pixel";
        return false;
    }
    // Scanlines with filter type 0, deflated whole.
    const size_t stride = static_cast<size_t>(image.width) * channels;
    std::vector<std::uint8_t> raw;
    raw.reserve(image.rgb.size() + image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        auto row = image.rgb.begin() + static_cast<std::ptrdiff_t>(y * stride);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }
    // compressBound gives the worst case, so the buffer is large enough. compress2 then replaces
    // packed_size with the real length, to which the vector is cut.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        *err = "png: deflate failed";
        return false;
    }
    packed.resize(packed_size);

    std::vector<std::uint8_t> header;
    PutBigEndian32(header, static_cast<std::uint32_t>(image.width));
    PutBigEndian32(header, static_cast<std::uint32_t>(image.height));
    // 8 bits, RGB or RGBA, deflate, no filter choice, no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});

    static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out->assign(std::begin(kSignature), std::end(kSignature));
    PutChunk(*out, "IHDR", header);
    PutChunk(*out, "IDAT", packed);
    PutChunk(*out, "IEND", {});
    return true;
}

// Expects 4 bytes a pixel and a square source, since the scale from the width serves both axes.
// From 100 to 32 pixels the scale is 3.125, so destination column 1 spans 3.125 to 6.25: source
// columns 3 to 6 with weights 0.875, 1, 1 and 0.25.
Image DownscaleRgba(const Image& image, int size) {
    Image out{size, size, std::vector<std::uint8_t>(static_cast<size_t>(size) * size * 4)};
    const double scale = static_cast<double>(image.width) / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double sum[4] = {0, 0, 0, 0};
            double area = 0;
            // Source pixels overlapping the destination pixel, each weighted by its overlap.
            const double x0 = x * scale, x1 = (x + 1) * scale, y0 = y * scale, y1 = (y + 1) * scale;
            for (int sy = static_cast<int>(y0); sy < static_cast<int>(std::ceil(y1)); ++sy) {
                double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (int sx = static_cast<int>(x0); sx < static_cast<int>(std::ceil(x1)); ++sx) {
                    double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
                    const std::uint8_t* p = &image.rgb[(static_cast<size_t>(sy) * image.width + sx) * 4];
                    // Colours are weighted by alpha so that transparent pixels do not tint edges.
                    // Opaque red and full transparency in equal parts give red 255 with alpha 128.
                    double alpha = p[3] / 255.0;
                    for (int c = 0; c < 3; ++c) sum[c] += w * alpha * p[c];
                    sum[3] += w * alpha;
                    area += w;
                }
            }
            std::uint8_t* q = &out.rgb[(static_cast<size_t>(y) * size + x) * 4];
            // A wholly transparent area has no colour weight to divide by and becomes black.
            for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(sum[3] > 0 ? std::lround(sum[c] / sum[3]) : 0);
            q[3] = static_cast<std::uint8_t>(std::lround(255.0 * sum[3] / area));
        }
    }
    return out;
}

// The first frame sets the cell size, so the others must be at least as large. Frames hold 3 bytes
// a pixel, and columns must be at least 1.
bool EncodeContactSheet(const std::vector<Image>& frames, int columns,
                        std::vector<std::uint8_t>* out, std::string* err) {
    if (frames.empty()) {
        *err = "no frames";
        return false;
    }
    const int gap = 4;
    const int tw = frames[0].width / 2;
    const int th = frames[0].height / 2;
    // Rounds up: 24 frames in 5 columns take (24 + 4) / 5 = 5 rows.
    const int rows = (static_cast<int>(frames.size()) + columns - 1) / columns;
    Image sheet{columns * tw + (columns + 1) * gap, rows * th + (rows + 1) * gap, {}};
    // The zero fill makes the gaps and any unused cells in the last row black.
    sheet.rgb.assign(static_cast<size_t>(sheet.width) * sheet.height * 3, 0);
    for (size_t f = 0; f < frames.size(); ++f) {
        const Image& src = frames[f];
        int ox = gap + static_cast<int>(f % columns) * (tw + gap);
        int oy = gap + static_cast<int>(f / columns) * (th + gap);
        for (int y = 0; y < th; ++y) {
            for (int x = 0; x < tw; ++x) {
                for (int c = 0; c < 3; ++c) {
                    auto at = [&](int sx, int sy) { return src.rgb[(static_cast<size_t>(sy) * src.width + sx) * 3 + c]; };
                    // Averages a 2 x 2 block; adding 2 before dividing rounds to nearest, so a sum
                    // of 42 gives 11.
                    int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                              at(2 * x + 1, 2 * y + 1);
                    sheet.rgb[((static_cast<size_t>(oy) + y) * sheet.width + ox + x) * 3 + c] =
                        static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        }
    }
    return EncodePng(sheet, out, err);
}

}  // namespace render
