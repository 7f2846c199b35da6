#pragma once
// How the label download and retrieval talk over a connected TMyTcpSocket: one request, then an
// answer collected from the pieces in which it arrives, within one overall wait.
//
// The scale finder's SendAndReceive of TMyTcpSocket does not fit here: it sends the request
// again on every pass without an answer (a label packet would be stored twice), takes the first
// piece as the whole answer (a label packet of up to 1200 bytes may arrive in two pieces) and
// may overrun its limit by a receive time-out (the per-scale waits of a download must hold).

#include "transfer/net/MySocket.h"

#include <cstdint>

namespace labeldesign::link {

// Every wait of a transfer, in milliseconds. The defaults are the ones scales are used to; tests
// shorten them. The socket's own send and receive time-outs (1000 and 1500 ms) are fixed by
// TMyTcpSocket.
struct LinkTimes
{
    int connectMs = 1000; // connection set-up
    int packetMs = 2500; // answer to one label packet
    int retrieveMs = 10000; // answer to one read request
    int pollMs = 500; // one readability wait inside SendAndReceive
    int idleSleepMs = 50; // pause when nothing was readable
    int pieceSleepMs = 10; // pause after a partial answer
};

// Sends data in one call (a second try when not every byte went out) and collects the answer,
// up to largestReply bytes. Returns the bytes received; 0 when no answer is wanted
// (largestReply <= 0) and everything went out; -1 on failure, when the peer closed without
// answering, or when waitMs passed.
[[nodiscard]] int SendAndReceive(TMyTcpSocket &socket, const std::uint8_t *data, int length,
                                 int waitMs, int largestReply, std::uint8_t *reply,
                                 const LinkTimes &times = LinkTimes());

} // namespace labeldesign::link
