/*
 * Sends one request and gathers its answer from however many pieces it arrives in. Only an
 * incomplete send leads to a second attempt; once the request is out completely, every path
 * returns, so a silent peer is never sent the same request twice.
 */
#include "labeldesign/link/LabelSocket.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace labeldesign::link {

int SendAndReceive(TMyTcpSocket &socket, const std::uint8_t *data, int length, int waitMs,
                   int largestReply, std::uint8_t *reply, const LinkTimes &times)
{
    using Clock = std::chrono::steady_clock;
    // Taken once, before the first attempt, so both attempts share the same waitMs.
    const auto start = Clock::now();
    auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    if (!socket.IsOpen() || length < 0 || (largestReply > 0 && reply == nullptr))
        return -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (socket.Send(data, length) != length)
            continue;
        if (largestReply <= 0)
            return 0;
        std::memset(reply, 0, static_cast<std::size_t>(std::min(largestReply, 4)));
        int received = 0;
        for (;;) {
            if (elapsedMs() > waitMs)
                return -1;
            // The deadline is tested only between polls, so a wait can end about one poll late.
            if (!socket.WaitForData(std::min(times.pollMs, waitMs))) {
                pause(times.idleSleepMs);
                continue;
            }
            const int room = largestReply - received;
            if (room <= 0)
                return received;
            const int got = socket.Receive(reply + received, room);
            if (got == SOCK_RECV_NOTHING)
                continue;
            if (got == SOCK_RECV_FAILED)
                return -1;
            if (got == 0)
                return received > 0 ? received : -1; // the peer closed the connection
            received += got;
            // A first piece of 700 bytes counts as partial; 300 more end the answer at 1000, since
            // a piece of 512 bytes or less is taken as the last.
            if (got > 512 && got < 1200 && got < largestReply) {
                // A large answer may arrive in pieces: wait for the rest.
                if (received > 1200)
                    return received;
                pause(times.pieceSleepMs);
                continue;
            }
            return received;
        }
    }
    return -1;
}

} // namespace labeldesign::link
