// The chart readers verify.cpp includes by this name: see cgats.h.
#pragma once

#include "cgats.h"
