// Two renders of a page compared pixel by pixel within a tolerance, for
// outputs whose pixels depend on the installed libraries (poppler, cairo,
// fonts): a pixel differs when one of its channels differs by more than
// `channelTolerance`; the renders match when the pages have the same size
// and at most `maxDifferingFraction` of the pixels differ.
//
//   EXPECT_EQ(compareRenders(expectedPng, actualPng, tolerance), "");
//
// gives "" when they match; otherwise what differs: the sizes, or the count
// of differing pixels, the largest channel difference and the bounding box
// of the differing pixels (x0,y0 to x1,y1, in pixels from the top left).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

#include "png_image.h"

namespace tavik::test {

struct RenderTolerance {
    int channelTolerance = 48;           // of 255
    double maxDifferingFraction = 0.002;  // of all pixels
};

struct RenderDifference {
    long differing = 0;
    int largest = 0;  // the largest channel difference
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // bounding box, empty when x1 < x0
};

inline RenderDifference differenceOf(const PngImage& a, const PngImage& b, int channelTolerance) {
    RenderDifference d;
    d.x0 = a.width;
    d.y0 = a.height;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const auto p = a.at(x, y), q = b.at(x, y);
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
            if (worst <= channelTolerance) continue;
            ++d.differing;
            d.largest = std::max(d.largest, worst);
            d.x0 = std::min(d.x0, x);
            d.y0 = std::min(d.y0, y);
            d.x1 = std::max(d.x1, x);
            d.y1 = std::max(d.y1, y);
        }
    return d;
}

inline std::string compareRenders(const PngImage& expected, const PngImage& actual, RenderTolerance t = {}) {
    if (expected.width != actual.width || expected.height != actual.height)
        return "the render is " + std::to_string(actual.width) + " x " + std::to_string(actual.height) +
               " pixels, expected " + std::to_string(expected.width) + " x " + std::to_string(expected.height);
    const RenderDifference d = differenceOf(expected, actual, t.channelTolerance);
    const double total = static_cast<double>(expected.width) * expected.height;
    if (d.differing <= static_cast<long>(t.maxDifferingFraction * total)) return "";
    return std::to_string(d.differing) + " of " + std::to_string(static_cast<long>(total)) +
           " pixels differ by more than " + std::to_string(t.channelTolerance) + " (largest " +
           std::to_string(d.largest) + "; at most " + std::to_string(static_cast<long>(t.maxDifferingFraction * total)) +
           " may), within x " + std::to_string(d.x0) + ".." + std::to_string(d.x1) + ", y " + std::to_string(d.y0) +
           ".." + std::to_string(d.y1);
}

// The same for two PNG files; a file that cannot be read says so.
inline std::string compareRenderFiles(const std::string& expectedPng, const std::string& actualPng,
                                      RenderTolerance t = {}) {
    PngImage a, b;
    if (!readPng(expectedPng, a)) return "cannot read the expected render " + expectedPng;
    if (!readPng(actualPng, b)) return "cannot read the render " + actualPng;
    return compareRenders(a, b, t);
}

}  // namespace tavik::test
