#pragma once
// The digital data of a segment as 32-bit words from any point of it. The memory is read
// in whole rows of 16 points: a read from a point off that grid reads the rows that hold
// the wanted points and hands back the words from that point on.
#include <cstdint>
#include <functional>

// Reads `count` points of the segment from point `start` (both multiples of 16, inside
// the segment) into `halves`, two 16-bit halves per point, low half first: 0 or the
// read's error row.
using DigRowReader = std::function<std::uint16_t(std::uint32_t start, std::uint32_t count, std::uint16_t* halves)>;

// Up to `count` words of a segment of `length` points from point `offset` into `words`,
// through `readRows`. `read` gets the number of words filled; the words after them are
// the caller's. Points the memory holds no whole row for (the last points of a length
// that is not a multiple of 16) and points at or past the end of the segment are not
// read: nothing is read, and the result is 0, for an offset there. Otherwise the result
// is the row of the read (`read` 0 when it is not 0).
std::uint16_t ReadDigWords(std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                           const DigRowReader& readRows, std::uint32_t* words, std::uint32_t& read);
