#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Receives the cells of a module's pattern data as a walker reads them.
class PatternCellVisitor {
public:
    virtual ~PatternCellVisitor() = default;
    // One cell of `pattern`, `row` and `channel` (0-based): the file offsets
    // of its effect and parameter bytes, 0 for a field the cell does not store
    // (no pattern data starts at offset 0). An XM walk reports every cell; the
    // IT and S3M walks only the cells that store an effect, with both bytes.
    virtual void cell(int32_t pattern, int32_t row, int32_t channel, size_t effect,
                      size_t parameter) = 0;
};

// Walks the pattern data of an XM, IT, MPTM or S3M file, reporting its cells
// to `visitor` in file order. Returns false when the bytes are none of these
// files or their patterns cannot be walked without reading past the data;
// the visitor may then have seen some cells already. Other formats (for one,
// MO3, whose data is compressed) are not walked. Survives any bytes.
bool walkPatternCells(const std::vector<uint8_t>& bytes, PatternCellVisitor& visitor);
