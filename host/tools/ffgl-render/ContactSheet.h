// One picture of a whole run: its frames shrunk into a grid, in order, left to right and
// top to bottom, each over a checkerboard so that transparency shows. A long run shows
// kMaximumCells frames spread evenly from its first to its last, so that the sheet stays a
// picture one can look at (and hold in memory).
#pragma once

#include "ffglhost/RgbaImage.h"

#include <cstdint>

namespace ffglrender {

class ContactSheet {
public:
    static constexpr uint32_t kMaximumCells = 64;

    // For a run of frameCount frames of frameWidth x frameHeight.
    ContactSheet(uint32_t frameWidth, uint32_t frameHeight, uint32_t frameCount);

    // Takes the run's next frame (premultiplied, rows top to bottom, the size given above)
    // and places it if it is one the sheet shows. Frames beyond frameCount are ignored.
    void Add(const ffglhost::RgbaImage& frame);

    // Opaque.
    const ffglhost::RgbaImage& Image() const { return m_sheet; }

private:
    // The run's frame that cell `cell` shows.
    uint32_t FrameOfCell(uint32_t cell) const;

    uint32_t m_frameCount;
    uint32_t m_cells;
    uint32_t m_seen = 0;
    uint32_t m_columns;
    uint32_t m_cellWidth;
    uint32_t m_cellHeight;
    uint32_t m_added = 0;
    ffglhost::RgbaImage m_sheet;
};

} // namespace ffglrender
