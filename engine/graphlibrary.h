#pragma once

// The graph library the engine and the results dialog call: graph features,
// the matrix treatment, spanning trees, spectral distance and the CSV writer.

#include <tessela/tessela.h>
