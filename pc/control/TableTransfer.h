#pragma once
// The steps of the link's table transfers: a table written as an IEEE-488.2
// definite-length block, and read back line by line with the instrument's table-line
// query. They run inside a locked operation of Core.
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class Core;

// The header (keyword, "#", digit count, length) and then the rows, no line end after
// either; a null data pointer is length 0. 18 for a type without block write.
std::uint16_t WriteTableBlock(Core& core, const void* data, std::uint16_t type, std::uint32_t length);

// The rows of a table into buffer: the count line into *rowCount, then lines 1, 2, ...
// while the next row fits; type 7 reads one chunk of digital data at the link's read
// offset. Both outputs start at 0 rows and row size 1.
std::uint16_t ReadTableRows(std::uint16_t type, std::uint32_t* rowSize, Core& core, void* buffer,
                            std::uint32_t size, std::uint32_t* rowCount);

// The count line's fields into *rowCount: 17 when there is no field or it is no number.
std::uint16_t ReadTableLength(const std::vector<std::string>& fields, std::uint32_t* rowCount);

// One line of the table into dest (a row written only when it fits wholly); *rowSize,
// when asked for, is set in every case.
std::uint16_t ReadTableLine(std::uint32_t line, Core& core, std::uint16_t type, void* dest, std::uint32_t destSize,
                            std::uint32_t* rowSize);

}  // namespace pc
