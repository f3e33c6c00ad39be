// One picture of a whole run: every frame shrunk into a grid, in order, left to right and
// top to bottom, each over a checkerboard so that transparency shows.
#pragma once

#include "ffglhost/RgbaImage.h"

#include <cstdint>

namespace ffglrender {

class ContactSheet {
public:
    // Room for frameCount frames of frameWidth x frameHeight.
    ContactSheet(uint32_t frameWidth, uint32_t frameHeight, uint32_t frameCount);

    // Places the next frame (premultiplied, rows top to bottom, the size given above).
    // Frames beyond frameCount are ignored.
    void Add(const ffglhost::RgbaImage& frame);

    // Opaque.
    const ffglhost::RgbaImage& Image() const { return m_sheet; }

private:
    uint32_t m_frameCount;
    uint32_t m_columns;
    uint32_t m_cellWidth;
    uint32_t m_cellHeight;
    uint32_t m_added = 0;
    ffglhost::RgbaImage m_sheet;
};

} // namespace ffglrender
