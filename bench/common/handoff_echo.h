// The baseline of a round trip that crosses threads as the exchange's does: the peer's reader thread queues each
// command to a service thread, which queues it on to a UI thread and writes the reply, and the UI thread writes the
// event; this end's reader thread hands both to the waiting thread. Plain mutex and condition variable queues, blocking reads and
// writes, over a Unix socket pair.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "framed_echo.h"

namespace bench_echo {

// Hands values from one thread to another, oldest first.
template <typename T>
class HandoffQueue {
public:
    void push(T value) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(value));
        }
        ready_.notify_one();
    }
    // The taker then gets what is left, and after it nothing.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_one();
    }
    // Waits for the next value; nothing once closed and empty.
    std::optional<T> pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (items_.empty()) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<T> items_;
    bool closed_ = false;
};

// What travels: the command this end sends, and the reply and event the peer answers it with.
struct HandoffFrames {
    std::string command;
    std::string reply;
    std::string event;
};

// The peer's side, on its reader thread until this end stops sending. Anything but the command ends it.
inline void serveWithHandoffs(int fd, const HandoffFrames& frames) {
    std::mutex writing;  // the reply and the event are written from two threads
    const auto write = [&](const std::string& frame) {
        std::lock_guard lock(writing);
        return writeAll(fd, frame.data(), frame.size());
    };
    HandoffQueue<std::string> toService;
    HandoffQueue<std::string> toUi;
    std::thread ui([&] {
        while (toUi.pop()) {
            if (!write(frames.event)) break;
        }
    });
    std::thread service([&] {
        // As Veltrane's service thread does, it hands the command on before it replies.
        while (auto command = toService.pop()) {
            const bool right = *command == frames.command;
            if (right) toUi.push(std::move(*command));
            if (!right || !write(frames.reply)) {
                ::shutdown(fd, SHUT_RDWR);  // this end's reader and ours see the end at once
                break;
            }
        }
        toUi.close();
    });
    std::string frame;
    while (readFrame(fd, frame)) toService.push(frame);
    toService.close();
    service.join();
    ui.join();
}

// Round trips for as long as the state runs, each answered by the reply and the event before the next; those
// answered right. The state fails at the first that is not.
inline std::uint64_t handoffRoundTrips(benchmark::State& state, const HandoffFrames& frames,
                                       std::chrono::milliseconds timeout) {
    FramedPeer peer([&frames](int fd) { serveWithHandoffs(fd, frames); });
    FrameCounter counter(peer, {frames.reply, frames.event});
    std::uint64_t done = 0;
    for (auto _ : state) {
        if (!peer.send(frames.command) || !counter.waitFor(done + 1, timeout)) {
            state.SkipWithError("the reply and the event did not both come back intact");
            break;
        }
        ++done;
    }
    return done;
}

}  // namespace bench_echo
