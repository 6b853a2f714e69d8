// The baseline of the exchange benchmarks: a plain framed echo over a Unix socket pair, and the frames the
// exchange's socket transport writes, so that both carry frames of the same size; its socket peer and frame counter
// serve the other baselines too.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "cefexchange/cef_service_api.h"
#include "cefexchange/gaviston.h"
#include "foundation/msg_svc/exchange/exchange_protocol.h"
#include "foundation/msg_svc/exchange/frame_reader.h"

namespace bench_echo {

// The frame the transport writes for the message numbered 1, sent by the named partner; an event, which takes no
// reply, is marked so.
inline std::string frameOf(const foundation::msg_svc::exchange::Message& message, const std::string& sender = "host",
                           bool replyWanted = true) {
    namespace exchange = foundation::msg_svc::exchange;
    exchange::ExchangeProtocol::init();
    cefexchange::Gaviston::init();
    exchange::wire::Frame frame;
    auto* body = frame.mutable_message();
    body->set_sender(sender);
    body->set_service(cefexchange::CEFServiceAPI::serviceName);
    body->set_type(exchange::ExchangeProtocol::typeName(message));
    body->set_id(1);
    body->set_payload(exchange::ExchangeProtocol::encode(message));
    body->set_no_reply(!replyWanted);
    return exchange::encodeFrame(frame);
}

// The frame the transport writes for the reply to the message numbered 1.
inline std::string replyFrame() {
    foundation::msg_svc::exchange::wire::Frame frame;
    frame.mutable_reply()->set_id(1);
    return foundation::msg_svc::exchange::encodeFrame(frame);
}

// On a socket whose other end has gone, false rather than a signal.
inline bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const auto written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written <= 0) return false;
        data += written, size -= static_cast<std::size_t>(written);
    }
    return true;
}

inline bool readAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const auto got = ::read(fd, data, size);
        if (got <= 0) return false;
        data += got, size -= static_cast<std::size_t>(got);
    }
    return true;
}

// One length-prefixed frame (32-bit little-endian length, as the transport writes).
inline bool readFrame(int fd, std::string& frame) {
    unsigned char header[4];
    if (!readAll(fd, reinterpret_cast<char*>(header), 4)) return false;
    const std::uint32_t length = header[0] | header[1] << 8 | header[2] << 16 | std::uint32_t(header[3]) << 24;
    frame.assign(reinterpret_cast<char*>(header), 4);
    frame.resize(4 + std::size_t{length});
    return readAll(fd, frame.data() + 4, length);
}

// One end of a Unix socket pair whose other end a peer thread serves: it is handed the descriptor and closes it
// once done.
class FramedPeer {
public:
    explicit FramedPeer(std::function<void(int fd)> serve) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair failed");
        fd_ = fds[0];
        peer_ = std::thread([fd = fds[1], serve = std::move(serve)] {
            serve(fd);
            ::close(fd);
        });
    }
    ~FramedPeer() {
        finishSending();
        peer_.join();
        ::close(fd_);
    }
    FramedPeer(const FramedPeer&) = delete;
    FramedPeer& operator=(const FramedPeer&) = delete;

    // The peer ends after answering what it has; receive() then returns false.
    void finishSending() { ::shutdown(fd_, SHUT_WR); }
    bool send(const std::string& frame) { return writeAll(fd_, frame.data(), frame.size()); }
    bool receive(std::string& frame) { return readFrame(fd_, frame); }

private:
    int fd_ = -1;
    std::thread peer_;
};

// A peer that writes every frame straight back.
class FramedEcho : public FramedPeer {
public:
    FramedEcho()
        : FramedPeer([](int fd) {
              std::string frame;
              while (readFrame(fd, frame) && writeAll(fd, frame.data(), frame.size())) {
              }
          }) {}
};

// Reads what the peer sends back on a thread of its own, as the exchange's reading thread does, and counts each of
// the expected frames.
class FrameCounter {
public:
    FrameCounter(FramedPeer& peer, std::vector<std::string> expected)
        : peer_(peer), expected_(std::move(expected)), counts_(expected_.size(), 0) {
        reader_ = std::thread([this] {
            std::string back;
            while (peer_.receive(back)) heard(back);
            std::lock_guard lock(mutex_);
            ended_ = true;
            arrived_.notify_all();
        });
    }
    ~FrameCounter() {
        peer_.finishSending();
        reader_.join();
    }
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    // True once each expected frame came back count times in all; false when that takes longer than the timeout,
    // or anything else came back, or the peer ended.
    bool waitFor(std::uint64_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        awaited_ = count;
        arrived_.wait_for(lock, timeout, [&] { return settled(); });
        return intact_ && std::all_of(counts_.begin(), counts_.end(), [&](std::uint64_t c) { return c == count; });
    }

private:
    void heard(const std::string& back) {
        const auto found = std::find(expected_.begin(), expected_.end(), back);
        std::lock_guard lock(mutex_);
        if (found == expected_.end())
            intact_ = false;
        else
            ++counts_[static_cast<std::size_t>(found - expected_.begin())];
        if (settled()) arrived_.notify_all();  // only what the waiting thread waits for is worth a wake-up
    }

    // Under mutex_: the waiting thread has its answer.
    bool settled() const {
        return !intact_ || ended_ ||
               std::all_of(counts_.begin(), counts_.end(), [&](std::uint64_t c) { return c >= awaited_; });
    }

    FramedPeer& peer_;
    const std::vector<std::string> expected_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::uint64_t> counts_;
    std::uint64_t awaited_ = 0;
    bool intact_ = true;
    bool ended_ = false;
    std::thread reader_;
};

// Batches of the frame through the echo for as long as the state runs, every echo back intact before the next batch;
// the frames sent. The state fails at the first batch that does not come back whole.
inline std::uint64_t echoBatches(benchmark::State& state, const std::string& frame, int batch,
                                 std::chrono::milliseconds timeout) {
    FramedEcho echo;
    FrameCounter counter(echo, {frame});
    std::uint64_t sent = 0;
    for (auto _ : state) {
        bool written = true;
        for (int i = 0; i < batch; ++i) written = echo.send(frame) && written;
        if (!written || !counter.waitFor(sent + static_cast<std::uint64_t>(batch), timeout)) {
            state.SkipWithError("the echoes did not all come back intact");
            break;
        }
        sent += static_cast<std::uint64_t>(batch);
    }
    return sent;
}

// Round trips of the frame through the echo for as long as the state runs; those that came back intact. The state
// fails at the first that does not.
inline std::uint64_t echoRoundTrips(benchmark::State& state, const std::string& frame) {
    FramedEcho echo;
    std::string back;
    std::uint64_t done = 0;
    for (auto _ : state) {
        if (!echo.send(frame) || !echo.receive(back) || back != frame) {
            state.SkipWithError("no echo of the frame sent");
            break;
        }
        ++done;
    }
    return done;
}

}  // namespace bench_echo
