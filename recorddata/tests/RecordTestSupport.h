#pragma once
// Helpers of the master-data screen tests: the screen test support and the simulated scales of
// transfer/tests (scale 1 answering, scale 2 on a closed port), reached through the real chooser.

#include "transfer/tests/SimScales.h"
