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
