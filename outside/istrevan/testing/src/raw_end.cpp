/*
 * A test-side end of a Unix-domain stream connection that speaks the exchange's wire frames
 * directly on the socket. It is made either by connecting to a path or by accepting from an
 * acceptor. Writes go straight to the descriptor. Reads feed received chunks into reader_ until it
 * yields a whole frame. Every wait is bounded by poll. A read that stops records its cause in
 * lastError_, and ended and fellSilent classify that cause afterwards.
 */
#include "foundation/msg_svc/exchange/raw_end.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>

namespace foundation::msg_svc::exchange::testing {
namespace {

// Asio reports EINTR this way; callers retry such calls instead of failing.
bool interrupted(const boost::system::error_code& error) { return error == boost::asio::error::interrupted; }

// Waits until the descriptor is ready for the events, for at most the limit; timed_out when it is not.
boost::system::error_code awaitReady(int descriptor, short events, std::chrono::milliseconds limit) {
    pollfd waiting{descriptor, events, 0};
    int ready = 0;
    do {
        // After EINTR the poll restarts with the full limit again. Any result other than one ready
        // descriptor, a poll failure included, is returned as timed_out.
        ready = ::poll(&waiting, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    return ready == 1 ? boost::system::error_code() : boost::asio::error::timed_out;
}

}  // namespace

RawEnd::RawEnd(Socket socket, std::chrono::milliseconds readLimit)
    : socket_(std::move(socket)), readLimit_(readLimit) {}

RawEnd RawEnd::connect(boost::asio::io_context& context, const std::string& path,
                       std::chrono::milliseconds readLimit) {
    Socket socket(context);
    socket.connect(boost::asio::local::stream_protocol::endpoint(path));
    return RawEnd(std::move(socket), readLimit);
}

RawEnd RawEnd::accept(Acceptor& acceptor, std::chrono::milliseconds waitLimit, std::chrono::milliseconds readLimit) {
    // Only the wait for a pending connection is bounded; the accept below runs once one is there.
    if (awaitReady(acceptor.native_handle(), POLLIN, waitLimit))
        throw std::runtime_error("nothing connected to " + acceptor.local_endpoint().path());
    for (;;) {
        boost::system::error_code error;
        Socket socket = acceptor.accept(error);
        if (!error) return RawEnd(std::move(socket), readLimit);
        // An interrupted accept is retried; any other error throws.
        if (!interrupted(error)) throw std::system_error(error, "accepting a raw end");
    }
}

// Reports a failure as false instead of throwing, for tests that expect the other side to be gone.
bool RawEnd::tryWrite(std::string_view bytes) { return !writeAll(bytes); }

void RawEnd::write(std::string_view bytes) {
    if (const auto failed = writeAll(bytes)) throw std::system_error(failed, "writing to the raw end");
}

// Straight on the descriptor, without waiting in the call: the limit is kept by the wait before it, and a
// reading thread shares the socket.
boost::system::error_code RawEnd::writeAll(std::string_view bytes) {
    for (std::size_t written = 0; written < bytes.size();) {
        // MSG_DONTWAIT keeps the call from blocking. MSG_NOSIGNAL makes a closed peer give EPIPE
        // instead of raising SIGPIPE.
        const ssize_t sent = ::send(socket_.native_handle(), bytes.data() + written, bytes.size() - written,
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            written += static_cast<std::size_t>(sent);
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // When the send buffer is full, this waits up to kWriteLimit for room. On a timeout,
            // part of the bytes may already have been sent.
            if (const auto failed = awaitReady(socket_.native_handle(), POLLOUT, kWriteLimit)) return failed;
        } else if (sent < 0 && errno != EINTR) {
            return boost::system::error_code(errno, boost::system::system_category());
        }
    }
    return {};
}

void RawEnd::writeHandshake(const std::string& name, const std::string& protocol, const std::string& version) {
    wire::Frame frame;
    frame.mutable_handshake()->set_name(name);
    frame.mutable_handshake()->set_protocol(protocol);
    frame.mutable_handshake()->set_version(version);
    write(encodeFrame(frame));
}

bool RawEnd::handshake(const std::string& name, const std::string& protocol, const std::string& version) {
    writeHandshake(name, protocol, version);
    // Succeeds only when the first frame back is a handshake; any other frame, silence or an end
    // counts as failure.
    const auto answer = readFrame();
    return answer && answer->has_handshake();
}

std::optional<wire::Frame> RawEnd::readFrame() {
    for (;;) {
        // Frames already buffered from an earlier chunk come out before any new wait.
        if (auto frame = reader_.next()) return frame;
        // Polling first keeps read_some from blocking past readLimit_. Silence is recorded as
        // timed_out.
        if (const auto silent = awaitReady(socket_.native_handle(), POLLIN, readLimit_)) {
            lastError_ = silent;
            return std::nullopt;
        }
        char chunk[64 * 1024];
        boost::system::error_code error;
        // The end of the stream arrives here as the eof error.
        const std::size_t received = socket_.read_some(boost::asio::buffer(chunk), error);
        if (interrupted(error)) continue;
        if (error) {
            lastError_ = error;
            return std::nullopt;
        }
        reader_.append(std::string_view(chunk, received));
    }
}

bool RawEnd::closedByOtherSide() {
    // Discards frames until reading stops, so that lastError_ tells whether the peer closed or
    // only fell silent.
    while (readFrame()) {
    }
    return ended();
}

bool RawEnd::ended() const {
    return lastError_ == boost::asio::error::eof || lastError_ == boost::asio::error::connection_reset;
}

bool RawEnd::fellSilent() const { return lastError_ == boost::asio::error::timed_out; }

}  // namespace foundation::msg_svc::exchange::testing
