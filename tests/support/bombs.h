// Profile images that are built to cost a reader memory or time: each is
// small to describe and grows with its parameters, so a test or a benchmark
// can check that a reader's cost stays linear in the image's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `tags` 'curv' tags, each recorded as 12 bytes (no entries) at its own
// offset, but with an entry count that runs to the end of an image of
// `imageBytes` bytes (zeros after the tags).
std::vector<uint8_t> RunOnCurvImage(size_t tags, size_t imageBytes);

// A directory of `tags` entries of 4 bytes each, every one at its own
// offset (inside the directory itself, so the image is little more than
// the directory): the shape that makes a pairwise shared-tag scan quadratic.
std::vector<uint8_t> DistinctOffsetDirectory(size_t tags);

// `tags` entries at distinct offsets 4 bytes apart, each recorded as
// running to the end of the image: every tag overlaps almost all others.
// `type` is the type signature every entry finds at its offset; the data
// is a repeated 'XYZ ' number pattern that most types read.
std::vector<uint8_t> OverlappingTagsImage(size_t tags, size_t imageBytes, const char* type);

// `tags` small 'mluc' tags at distinct offsets whose records all share one
// string: each decodes into many copies of that string.
std::vector<uint8_t> SharedStringMlucImage(size_t tags, uint32_t recordsPerTag, uint32_t stringBytes);

// `tags` lut8 ('mft1') tags under the LUT signatures A2B0, A2B1, A2B2, B2A0,
// B2A1, B2A2, gamt (at most 7), of `inputs` inputs with `grid` points each
// and `outputs` outputs: their heads lie back to back and each is recorded
// as running to the end of the image, so every tag reads its tables and
// CLUT from the bytes after its head (the later heads among them) and keeps
// almost the whole image.
std::vector<uint8_t> OverlappingLut8Image(size_t tags, uint8_t inputs, uint8_t grid, uint8_t outputs);

// `tags` 'vcgt' tags of three channels of `entries` one-byte entries,
// their heads 20 bytes apart and each recorded as running to the end of the
// image: each holds its entries in two bytes apiece.
std::vector<uint8_t> OverlappingVcgtImage(size_t tags, uint16_t entries);
