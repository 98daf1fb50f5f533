// Each string looked for in a hop's peaks: tables of peaks, no audio.
#include "dsp/StringSearch.h"

#include <gtest/gtest.h>
