// A small PNG encoder for the icon tool: 8-bit RGBA, no interlacing, each row
// filtered with the filter that leaves the smallest residuals, the image data
// compressed by our own deflate. The same pixels always give the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace tobrino::png {

// A PNG file of `width` x `height` pixels; `rgba` holds 4 bytes a pixel (red,
// green, blue, alpha not premultiplied), rows top to bottom.
std::string EncodeRgba(int width, int height, std::string_view rgba);

}  // namespace tobrino::png
