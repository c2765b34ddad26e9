// Little CMS as a peer reader: what it makes of each tag of a profile.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

// Opens a profile from memory; null when Little CMS refuses it.
cmsHPROFILE LcmsOpen(const std::vector<uint8_t>& bytes);

// A text rendering of what Little CMS reads for one tag: numbers printed
// exactly, curves and pipelines evaluated on a fixed grid. Empty when it
// cannot read the tag; "?" for kinds it reads but this helper does not show.
std::string LcmsTagDump(cmsHPROFILE profile, cmsTagSignature sig);
