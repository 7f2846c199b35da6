#pragma once
// The reference of the transfer benchmarks: the plain way of moving a send's bytes over loopback.

#include <cstdint>
#include <vector>

namespace benchnet {

// One connection that carries all the bytes back to back, read and discarded on the other side;
// the time in ms until the reader has seen every byte.
double rawStream(const std::vector<uint8_t> &bytes);
// A TCP port that is free on 127.0.0.1 now.
int freePort();

} // namespace benchnet
