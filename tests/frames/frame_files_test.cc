// The committed frame files: each stream checked marker by marker against the encoding the
// viewer's frames use, read here byte by byte rather than asked of a decoder; then the
// pictures themselves: all different, and each nearer its neighbour than the frame six on.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Buffer = std::vector<std::uint8_t>;
// Checks a numbered set of JPEG files in two independent ways. One test splits each file into
// marker segments with ParseStream and compares headers and tables with expected bytes built from
// the constants below. The other two decode the whole set through DecodeAll and compare pixels,
// between frames and at the edges. The frames form a loop, so the last one's neighbour is frame 0,
// and this count sets both the file names read and that wrap.
constexpr int kFrames = 24;

std::string FramePath(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%02d.jpg", i);
    return std::string(KERROWIND_FRAMES_DIR) + name;
}

// A file that cannot be opened gives an empty buffer, not an error, so the encoding test checks
// for emptiness before parsing.
Buffer ReadFrameFile(int i) {
    std::ifstream in(FramePath(i), std::ios::binary);
    return Buffer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The example tables of the JPEG standard (ITU T.81 Annex K), in natural order.
constexpr std::array<int, 64> kLuminanceQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominanceQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Position in natural order of each coefficient in zigzag order (the order DQT stores).
constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

/// A standard table scaled to quality 75 (scale 50%), in zigzag order as DQT carries it.
Buffer ScaledForQuality75(const std::array<int, 64>& table) {
    Buffer out;
    // Adding 50 before dividing by 100 rounds to nearest: 16 becomes 850 / 100 = 8, and 17 becomes
    // 900 / 100 = 9. Walking kZigzag puts the results in file order, so the second byte comes from
    // position 1 and the third from position 8. The clamp keeps entries in the 1 to 255 an 8-bit
    // table allows.
    for (int pos : kZigzag) out.push_back(static_cast<std::uint8_t>(std::clamp((table[pos] * 50 + 50) / 100, 1, 255)));
    return out;
}

// `counts[n]` is the number of codes n + 1 bits long, and `values` lists the symbols from shortest
// code to longest, so the counts must add up to the size of `values`.
struct Huffman {
    std::array<int, 16> counts;
    std::vector<int> values;
};

// Leaves out the class and id byte that precedes each table in a segment; the test strips it as
// well, so the two compare directly. A 12-symbol DC table gives 28 bytes.
Buffer DhtBody(const Huffman& h) {
    Buffer out(h.counts.begin(), h.counts.end());
    out.insert(out.end(), h.values.begin(), h.values.end());
    return out;
}

const Huffman kDcLuminance{{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                           {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const Huffman kDcChrominance{{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
// The high four bits of a symbol are a run of zero coefficients, the low four the bit size of the
// next value. Sixteen runs by ten sizes, plus 0x00 (end of block) and 0xf0 (sixteen zeros), make
// 162 symbols, the sum of the counts.
const Huffman kAcLuminance{
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const Huffman kAcChrominance{
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

struct Segment {
    std::uint8_t marker;
    Buffer body;  // without the length field
};

/// Splits a stream into its marker segments up to the scan, and the entropy-coded data after.
/// Fails the test on anything that is not a well-formed marker sequence.
void ParseStream(const Buffer& s, std::vector<Segment>* segments, Buffer* scan_data) {
    ASSERT_GE(s.size(), 4u);
    ASSERT_EQ(s[0], 0xFF);
    ASSERT_EQ(s[1], 0xD8) << "no SOI";
    size_t pos = 2;
    while (true) {
        // Makes sure the two marker bytes and the two length bytes can be read.
        ASSERT_LT(pos + 4, s.size());
        ASSERT_EQ(s[pos], 0xFF) << "no marker at " << pos;
        std::uint8_t marker = s[pos + 1];
        // The length is big-endian and includes its own two bytes but not the marker. 0x00 0x43 is
        // 67: a body of 65 bytes, and a step of 69 to the next marker. A length under 2 would put
        // the body's end before its start.
        size_t length = static_cast<size_t>(s[pos + 2]) << 8 | s[pos + 3];
        ASSERT_GE(length, 2u);
        ASSERT_LE(pos + 2 + length, s.size());
        segments->push_back({marker, Buffer(s.begin() + pos + 4, s.begin() + pos + 2 + length)});
        pos += 2 + length;
        // The data after the scan header carries no length, so it cannot be walked as segments.
        if (marker == 0xDA) break;
    }
    ASSERT_GE(s.size(), pos + 2);
    ASSERT_EQ(s[s.size() - 2], 0xFF);
    ASSERT_EQ(s[s.size() - 1], 0xD9) << "no EOI at the end";
    scan_data->assign(s.begin() + pos, s.end() - 2);
}

TEST(FrameFilesTest, EveryStreamHasExactlyTheFramesEncoding) {
    const Buffer jfif{'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 96, 0, 96, 0, 0};
    // Eight-bit samples, then height and width as big-endian pairs: 384 is 1, 128 and 512 is 2, 0.
    // Each of the three components has an id, sampling factors and a quantisation table. 0x22
    // against 0x11 means chroma at half resolution both ways.
    const Buffer sof0{8, 384 >> 8, 384 & 0xFF, 512 >> 8, 512 & 0xFF, 3,
                      1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    const Buffer quant_luma = ScaledForQuality75(kLuminanceQuant);
    const Buffer quant_chroma = ScaledForQuality75(kChrominanceQuant);

    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        Buffer stream = ReadFrameFile(i);
        ASSERT_FALSE(stream.empty()) << FramePath(i);
        std::vector<Segment> segments;
        Buffer scan;
        ParseStream(stream, &segments, &scan);
        // A fatal assertion in ParseStream returns only from ParseStream, so the test has to stop
        // itself here.
        if (HasFatalFailure()) return;

        // JFIF 1.01 first, 96 x 96 dots per inch, no thumbnail.
        ASSERT_FALSE(segments.empty());
        EXPECT_EQ(segments[0].marker, 0xE0);
        EXPECT_EQ(segments[0].body, jfif);

        std::vector<Buffer> quant(4), dc(4), ac(4);
        int frames_headers = 0, scans = 0;
        // Segment 0 was checked above; a second JFIF header or a comment would land in the default
        // case.
        for (size_t j = 1; j < segments.size(); ++j) {
            const Segment& seg = segments[j];
            const Buffer& b = seg.body;
            switch (seg.marker) {
                case 0xDB:  // quantisation tables, 8-bit, one or more per segment
                    // One table is an id byte plus 64 entries; the size check after the loop
                    // catches leftover bytes.
                    for (size_t p = 0; p + 65 <= b.size(); p += 65) {
                        EXPECT_EQ(b[p] >> 4, 0) << "16-bit table";
                        quant[b[p] & 0x0F] = Buffer(b.begin() + p + 1, b.begin() + p + 65);
                    }
                    EXPECT_EQ(b.size() % 65, 0u);
                    break;
                case 0xC4:  // Huffman tables
                    for (size_t p = 0; p < b.size();) {
                        ASSERT_LE(p + 17, b.size());
                        int count = 0;
                        for (int n = 1; n <= 16; ++n) count += b[p + n];
                        ASSERT_LE(p + 17 + count, b.size());
                        // Starts after the class and id byte and takes the 16 counts and their
                        // symbols. The high four bits of that byte choose AC or DC, the low four
                        // the table's number.
                        Buffer body(b.begin() + p + 1, b.begin() + p + 17 + count);
                        (b[p] >> 4 ? ac : dc)[b[p] & 0x0F] = body;
                        p += 17 + count;
                    }
                    break;
                case 0xC0:
                    ++frames_headers;
                    EXPECT_EQ(b, sof0);
                    break;
                case 0xDA:
                    ++scans;
                    // Three components, each an id and its Huffman tables: luma uses DC 0 and AC
                    // 0, both chroma ones DC 1 and AC 1. Coefficients 0 to 63 in a single scan
                    // make it sequential.
                    EXPECT_EQ(b, (Buffer{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
                    break;
                default:
                    ADD_FAILURE() << "unexpected segment FF " << std::hex << int(seg.marker);
            }
        }
        EXPECT_EQ(frames_headers, 1);
        EXPECT_EQ(scans, 1);
        // Compared only after all segments are read, since tables may share a segment or come
        // separately. A missing one stays empty and fails here.
        EXPECT_EQ(quant[0], quant_luma);
        EXPECT_EQ(quant[1], quant_chroma);
        EXPECT_EQ(dc[0], DhtBody(kDcLuminance));
        EXPECT_EQ(ac[0], DhtBody(kAcLuminance));
        EXPECT_EQ(dc[1], DhtBody(kDcChrominance));
        EXPECT_EQ(ac[1], DhtBody(kAcChrominance));

        // The entropy-coded data holds only stuffed FF 00 pairs: no restart or other marker.
        for (size_t p = 0; p + 1 < scan.size(); ++p) {
            if (scan[p] == 0xFF) {
                ASSERT_EQ(scan[p + 1], 0x00) << "marker FF " << std::hex << int(scan[p + 1])
                                             << " inside the scan";
                // Steps over the stuffed zero as well, so the next check starts on a fresh byte.
                ++p;
            }
        }
    }
}

std::vector<std::vector<std::uint8_t>> DecodeAll() {
    std::vector<std::vector<std::uint8_t>> pictures;
    tjhandle tj = tjInitDecompress();
    for (int i = 0; i < kFrames; ++i) {
        Buffer s = ReadFrameFile(i);
        std::vector<std::uint8_t> rgb(512 * 384 * 3);
        // Pitch 0 means rows are packed with no padding, so each takes 512 * 3 bytes, as the pixel
        // indexing in the edge test requires.
        EXPECT_EQ(tjDecompress2(tj, s.data(), s.size(), rgb.data(), 512, 0, 384, TJPF_RGB, 0), 0);
        pictures.push_back(std::move(rgb));
    }
    tjDestroy(tj);
    return pictures;
}

double MeanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    // Both pictures must have the same size, and not be empty. {10, 20, 30} against {13, 20, 24}
    // gives (3 + 0 + 6) / 3 = 3.
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / a.size();
}

TEST(FrameFilesTest, FramesAreDistinctAndTurnSmoothly) {
    auto frames = DecodeAll();
    for (int i = 0; i < kFrames; ++i) {
        for (int j = i + 1; j < kFrames; ++j) {
            EXPECT_GT(MeanDifference(frames[i], frames[j]), 1.0) << i << " and " << j;
        }
        // The remainder closes the loop: frame 23 is compared with frame 0, and six on from frame
        // 20 is frame 2.
        double neighbour = MeanDifference(frames[i], frames[(i + 1) % kFrames]);
        double six_on = MeanDifference(frames[i], frames[(i + 6) % kFrames]);
        EXPECT_LT(neighbour, six_on) << "frame " << i;
    }
}

TEST(FrameFilesTest, AssemblyStaysInsideWhatTheWindowShows) {
    // The window shows the left 508 columns and the top 382 rows; beyond them, only black
    // (allowing for JPEG ringing).
    auto frames = DecodeAll();
    for (int i = 0; i < kFrames; ++i) {
        int brightest = 0;
        for (int y = 0; y < 384; ++y) {
            for (int x = 0; x < 512; ++x) {
                // Leaves an L-shaped region: the rightmost 12 columns and the bottom 10 rows. It
                // begins 8 pixels inside the visible area on both sides, so the picture must
                // already be dark there.
                if (x < 500 && y < 374) continue;  // the visible part, less a margin
                const std::uint8_t* p = &frames[i][(y * 512 + x) * 3];
                brightest = std::max({brightest, int(p[0]), int(p[1]), int(p[2])});
            }
        }
        EXPECT_LE(brightest, 12) << "frame " << i;
    }
}

}  // namespace
