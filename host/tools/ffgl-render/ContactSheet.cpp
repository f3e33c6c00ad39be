/*
 * Builds one grid picture of a run from its frames. The constructor sizes the cells from the
 * frame's aspect ratio and fills the sheet with opaque gap grey. Add is called once per frame in
 * run order and keeps its own count of frames seen. It draws a frame only when that count equals
 * the frame FrameOfCell picks for the next empty cell, shrinking it by box averaging and
 * compositing it over a checkerboard. Frames must arrive in order: a skipped or repeated frame
 * shifts which frames land in the cells.
 */
#include "ContactSheet.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace ffglrender {
namespace {

constexpr uint32_t kMaximumColumns = 4;
constexpr uint32_t kMaximumCellWidth = 240;
constexpr uint32_t kGap = 4;
constexpr uint32_t kCheckerSquare = 8;
// Dark squares, so that white marks and light colours stand out.
constexpr uint8_t kCheckerDark = 0x38;
constexpr uint8_t kCheckerLight = 0x58;
constexpr uint8_t kGapGrey = 0x18;

// Rounds the quotient up: 5 cells over 4 columns give 2 rows.
uint32_t CeilDivide(uint32_t a, uint32_t b)
{
    return (a + b - 1) / b;
}

// The source span [first, last) that one destination pixel of a shrink covers, at least
// one source pixel wide.
void SourceSpan(uint32_t destination, uint32_t destinationSize, uint32_t sourceSize, uint32_t& first, uint32_t& last)
{
    // The 64-bit products keep destination * sourceSize from overflowing 32 bits. Shrinking 640 to
    // 240, destination pixel 1 covers source [2, 5).
    first = static_cast<uint32_t>(uint64_t(destination) * sourceSize / destinationSize);
    last = static_cast<uint32_t>(uint64_t(destination + 1) * sourceSize / destinationSize);
    // Where rounding gives an empty span, it is widened to one pixel and kept inside the source,
    // so every span holds at least one pixel.
    last = std::clamp(last, first + 1, sourceSize);
}

} // namespace

// The initializers read m_cells and m_cellWidth, so they depend on the header declaring those
// before m_columns and m_cellHeight. frameWidth must be nonzero. A 1920x1080 frame gives 240x135
// cells, and a frame count of zero still gives one column.
ContactSheet::ContactSheet(uint32_t frameWidth, uint32_t frameHeight, uint32_t frameCount)
    : m_frameCount(frameCount), m_cells(std::min(frameCount, kMaximumCells)),
      m_columns(std::clamp(m_cells, 1u, kMaximumColumns)), m_cellWidth(std::min(frameWidth, kMaximumCellWidth)),
      m_cellHeight(std::max(1u, static_cast<uint32_t>(std::lround(double(frameHeight) * m_cellWidth / frameWidth))))
{
    // Even with no cells there is one row, so the sheet is never empty: 64 cells in 4 columns of
    // 240x135 give a 980x560 sheet.
    const uint32_t rows = std::max(1u, CeilDivide(m_cells, m_columns));
    m_sheet = ffglhost::RgbaImage::Blank(m_columns * (m_cellWidth + kGap) + kGap, rows * (m_cellHeight + kGap) + kGap);
    // Add writes only the colour channels of a cell, so the alpha set here keeps the whole sheet
    // opaque.
    for (size_t i = 0; i < m_sheet.pixels.size(); i += 4) {
        std::fill_n(m_sheet.pixels.begin() + i, 3, kGapGrey);
        m_sheet.pixels[i + 3] = 255;
    }
}

// Spreads the cells evenly from the first frame to the last, rounding to the nearest frame: with
// 100 frames and 64 cells, cell 1 shows frame 2 and cell 63 shows frame 99. With no more frames
// than cells, cell i shows frame i.
uint32_t ContactSheet::FrameOfCell(uint32_t cell) const
{
    if (m_cells <= 1)
        return 0;
    return static_cast<uint32_t>(std::lround(double(cell) * (m_frameCount - 1) / (m_cells - 1)));
}

void ContactSheet::Add(const ffglhost::RgbaImage& frame)
{
    // Every frame is counted, placed or not, so that seen stays the frame's position in the run.
    const uint32_t seen = m_seen++;
    // Because m_cells never exceeds m_frameCount, neighbouring cells are at least one frame apart
    // and round to distinct, increasing frames, so each cell's frame comes up exactly once. Frames
    // after the last cell fail the first test.
    if (m_added >= m_cells || seen != FrameOfCell(m_added))
        return;
    assert(frame.width > 0 && frame.height > 0);
    // Cell 5 in 4 columns sits in column 1 of row 1: left = 4 + 244 = 248.
    const uint32_t left = kGap + (m_added % m_columns) * (m_cellWidth + kGap);
    const uint32_t top = kGap + (m_added / m_columns) * (m_cellHeight + kGap);
    ++m_added;

    for (uint32_t y = 0; y < m_cellHeight; ++y) {
        uint32_t firstRow = 0, lastRow = 0;
        SourceSpan(y, m_cellHeight, frame.height, firstRow, lastRow);
        for (uint32_t x = 0; x < m_cellWidth; ++x) {
            uint32_t firstColumn = 0, lastColumn = 0;
            SourceSpan(x, m_cellWidth, frame.width, firstColumn, lastColumn);
            // Box average: premultiplied colour averages without dark fringes.
            uint32_t sum[4] = {0, 0, 0, 0};
            for (uint32_t sy = firstRow; sy < lastRow; ++sy) {
                for (uint32_t sx = firstColumn; sx < lastColumn; ++sx) {
                    const uint8_t* source = frame.Pixel(sx, sy);
                    for (int channel = 0; channel < 4; ++channel)
                        sum[channel] += source[channel];
                }
            }
            // count is never zero, because SourceSpan always gives at least one row and one
            // column.
            const float count = float((lastRow - firstRow) * (lastColumn - firstColumn));
            // The squares are 8 pixels and alternate across and down, counted from the cell's
            // corner.
            const bool light = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 1;
            const float checker = (light ? kCheckerLight : kCheckerDark) / 255.0f;
            // Premultiplied colour goes over the checker as colour + checker * (1 - alpha). For
            // sums averaging 128 in colour and alpha over the dark square 0x38, the result is 128
            // + 56 * 127 / 255, about 156.
            const float alpha = sum[3] / count / 255.0f;
            uint8_t* target = m_sheet.Pixel(left + x, top + y);
            for (int channel = 0; channel < 3; ++channel) {
                const float colour = sum[channel] / count / 255.0f + checker * (1.0f - alpha);
                // The clamp keeps the result inside 0..255 before rounding.
                target[channel] = static_cast<uint8_t>(std::lround(std::clamp(colour, 0.0f, 1.0f) * 255.0f));
            }
        }
    }
}

} // namespace ffglrender
