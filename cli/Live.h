#pragma once

#include "cli/Options.h"

namespace vey::cli
{

/** Tunes the live input the options name until Ctrl-C (or SIGTERM), printing each analysis as it
    comes; returns the exit status. Runs the framework's message loop on the calling thread. */
int tuneLive (const Options& options);

/** Prints the inputs the device types find, one per line; returns the exit status. */
int listInputs();

} // namespace vey::cli
