// Writes rendered images: frames as baseline JPEG with fixed encoder settings, the contact
// sheet as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raymarch.h"

namespace render {

/// Encodes `image` as the viewer's frames are stored: baseline JPEG, JFIF 1.01 at 96 x 96
/// dots per inch with no thumbnail, no other application segment or comment, no restart
/// markers, 4:2:0 YCbCr, the standard tables at quality 75 and the standard Huffman tables.
/// Returns false and fills `err` on failure.
bool EncodeJpeg(const Image& image, std::vector<std::uint8_t>* out, std::string* err);

/// Encodes an RGB (3 bytes a pixel) or RGBA (4 bytes a pixel) image as PNG.
bool EncodePng(const Image& image, std::vector<std::uint8_t>* out, std::string* err);

/// Scales a square RGBA image down to `size` x `size` by averaging the area each new pixel
/// covers, weighting colour by coverage so edges stay clean.
Image DownscaleRgba(const Image& image, int size);

/// Lays `frames` out in rows of `columns` at half size on black and encodes the sheet as PNG.
bool EncodeContactSheet(const std::vector<Image>& frames, int columns,
                        std::vector<std::uint8_t>* out, std::string* err);

}  // namespace render
