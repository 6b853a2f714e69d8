/*
 * Carries exchange frames over one connected stream socket. Handshakes, messages and replies are
 * serialised into an outbox under mutex_. Whichever thread queues into an idle connection becomes
 * the writer: it sends without blocking and leaves what the socket will not take to an async_write
 * on the socket's executor, which then drains the outbox again. Reading first tries a few
 * non-blocking reads directly, then falls back to async_read_some. Decoded frames must start with
 * one handshake; after that, messages and replies pass to the exchange. Queued output is limited
 * by pendingBytes_, refuseAbove and an optional shared OutputBudget, and reading pauses while
 * output is backed up. markClosed succeeds only once, and shutDown then closes the socket and
 * reports failures to onClose.
 */
#include "foundation/msg_svc/exchange/stream_connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <stdexcept>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/make_shared.hpp>

#include "foundation/log/diagnostic_logger.h"
#include "foundation/msg_svc/exchange/exchange_protocol.h"
#include "read_connections.h"

namespace foundation::msg_svc::exchange {
namespace {

// A write buffer larger than this is given back once written, so that one burst does not hold memory for good.
constexpr std::size_t kKeptWriteCapacity = 1024 * 1024;
// The same for the payload a sending thread encodes into.
constexpr std::size_t kKeptPayloadCapacity = 64 * 1024;

// A name from the partner, cut short enough for a log record.
std::string shortened(const std::string& text) {
    constexpr std::size_t kLongest = 300;
    // A 310-character name becomes its first 300 characters followed by "...".
    return text.size() <= kLongest ? text : text.substr(0, kLongest) + "...";
}

foundation::log::diagnostic_logger& connectionLogger() {
    // One logger serves all connections and is made on first use.
    static foundation::log::diagnostic_logger logger("foundation::msg_svc::exchange::StreamConnection");
    return logger;
}

// The kept frame lets go of a large payload once it is queued, so that it never holds one for good.
struct PayloadRelease {
    std::string& payload;
    ~PayloadRelease() {
        // Swapping with an empty string frees the buffer; payloads of 64 KiB or less keep their
        // room for the next message.
        if (payload.capacity() > kKeptPayloadCapacity) std::string().swap(payload);
    }
};

// Shared by every connection in the process: takeInput records each read through readFrom, and
// readMore asks it through several.
foundation::msg_svc::exchange::detail::ReadConnections readConnections;

// An arena whose first block is the given one.
google::protobuf::ArenaOptions arenaOver(char* block, std::size_t size) {
    google::protobuf::ArenaOptions options;
    // The arena allocates from this block first and moves to heap blocks only once it is used up.
    options.initial_block = block;
    options.initial_block_size = size;
    return options;
}

}  // namespace

// Only the count before adding is checked, so one take may carry the count past the limit. With a
// limit of 100 and 90 used, taking 50 succeeds and leaves 140; the next take fails. A failed
// compare_exchange_weak reloads used and tries again.
bool OutputBudget::take(std::size_t bytes) {
    std::size_t used = used_.load();
    do {
        if (used > limit_) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

boost::shared_ptr<StreamConnection> StreamConnection::create(Socket socket, boost::shared_ptr<DefaultExchange> exchange,
                                                             HandshakeInfo local, HandshakeHandler onHandshake,
                                                             CloseHandler onClose, OutputLimits limits) {
    // Handlers capture shared_from_this, which needs the object to be owned by a
    // boost::shared_ptr, as create arranges.
    if (!exchange) throw std::invalid_argument("a stream connection needs an exchange");
    return boost::shared_ptr<StreamConnection>(new StreamConnection(std::move(socket), std::move(exchange),
                                                                    std::move(local), std::move(onHandshake),
                                                                    std::move(onClose), std::move(limits)));
}

StreamConnection::StreamConnection(Socket socket, boost::shared_ptr<DefaultExchange> exchange, HandshakeInfo local,
                                   HandshakeHandler onHandshake, CloseHandler onClose, OutputLimits limits)
    : socket_(std::move(socket)),
      exchange_(std::move(exchange)),
      local_(std::move(local)),
      limits_(std::move(limits)),
      onHandshake_(std::move(onHandshake)),
      onClose_(std::move(onClose)),
      descriptor_(socket_.native_handle()),
      frameArena_(arenaOver(frameArenaBlock_.data(), frameArenaBlock_.size())) {}

void StreamConnection::start() {
    wire::Frame frame;
    auto* handshake = frame.mutable_handshake();
    handshake->set_name(local_.name);
    handshake->set_protocol(local_.protocol);
    handshake->set_version(local_.version);
    // The handshake is queued before a partner is known, so it skips that check; it may already be
    // sent on this thread.
    queueFrame(frame, false);
    // dispatch runs readMore at once when already on the executor, and queues it otherwise.
    boost::asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->readMore(); });
}

void StreamConnection::close() {
    // Only the first close goes on. It passes fail as false, so onClose is not told.
    if (!markClosed()) return;
    boost::asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->shutDown("closed", false); });
}

std::string StreamConnection::partnerName() const {
    // Locked, because the reading path sets partnerName_ while other threads read it.
    std::lock_guard lock(mutex_);
    return partnerName_;
}

// Throws, through queueFrame, when the connection is closed, has no partner yet, or is over its
// output limits.
void StreamConnection::deliver(const boost::shared_ptr<const Envelope>& envelope) {
    const Message& message = *envelope->getMessage();
    // Kept per thread and overwritten whole, so that its strings keep their room from one message to the next.
    // It is only read while the frame is appended to the outbox.
    thread_local wire::Frame frame;
    auto* body = frame.mutable_message();
    body->set_sender(envelope->getRouting().sender.partner());
    body->set_service(envelope->getRouting().destination.service());
    ExchangeProtocol::encode(message, *body->mutable_type(), *body->mutable_payload());
    body->set_id(envelope->getMessageId());
    body->set_no_reply(!envelope->getRouting().replyWanted);
    // Its destructor runs after queueFrame, even when queueFrame throws.
    const PayloadRelease release{*body->mutable_payload()};
    queueFrame(frame, true);
}

void StreamConnection::deliverReply(const Address&, IDType messageId, const boost::shared_ptr<const Reply>&) {
    // Across processes every reply is the plain acknowledgement; only the message it answers travels.
    thread_local wire::Frame frame;
    frame.mutable_reply()->set_id(messageId);
    queueFrame(frame, true);
}

// The whole frame is appended first, and its serialised size is then checked against the limits. A
// refused frame is cut off again, so the outbox holds only whole frames.
void StreamConnection::queueFrame(const wire::Frame& frame, bool needsHandshake) {
    std::unique_lock lock(mutex_);
    if (closed_) throw std::runtime_error("the connection to \"" + partnerName_ + "\" is closed");
    if (needsHandshake && partnerName_.empty()) throw std::runtime_error("the connection has no partner yet");
    const std::size_t queued = outbox_.size();
    appendFrame(outbox_, frame);
    // The own limit looks at the bytes pending before this frame. With refuseAbove 1000, a
    // 500-byte frame is accepted at 900 pending, leaving 1400; any later frame is refused.
    if (refuses(outbox_.size() - queued)) {
        outbox_.resize(queued);
        const std::string refused = "\"" + partnerName_ + "\" leaves " + std::to_string(pendingBytes_) + " bytes unread";
        // The lock is released first, because disconnectUnread goes through markClosed, which
        // locks mutex_.
        lock.unlock();
        if (limits_.disconnectWhenRefused) disconnectUnread();
        throw std::runtime_error(refused);
    }
    pendingBytes_ += outbox_.size() - queued;
    // writing_ stays true while a writeQueued loop or a writeRest owns the sending.
    if (writing_) return;  // the writer under way takes it
    writing_ = true;
    writeQueued(lock);
}

// Entered and left with the lock held. The outbox is swapped out so that other threads can queue
// while this one sends unlocked. sendingDirectly_ tells shutDown to wait until the descriptor is
// no longer in use.
void StreamConnection::writeQueued(std::unique_lock<std::mutex>& lock) {
    while (!closed_ && !outbox_.empty()) {
        writingFrames_.clear();
        // clear keeps the buffer's room; only a buffer grown past 1 MiB is given back.
        if (writingFrames_.capacity() > kKeptWriteCapacity) writingFrames_.shrink_to_fit();
        writingFrames_.swap(outbox_);
        sendingDirectly_ = true;
        lock.unlock();
        const std::size_t written = sendWithoutWaiting(writingFrames_);
        lock.lock();
        sendingDirectly_ = false;
        directSendDone_.notify_all();
        release(written);
        // writing_ stays true, so later frames wait in the outbox until writeRest has finished.
        if (written < writingFrames_.size()) {
            // The socket is full, or failed: the strand waits for it, or finds out which.
            writingFrom_ = written;
            boost::asio::post(socket_.get_executor(), [self = shared_from_this()] { self->writeRest(); });
            return;
        }
    }
    writing_ = false;
}

// MSG_DONTWAIT keeps the call from blocking, and MSG_NOSIGNAL stops a vanished peer from raising
// SIGPIPE. EINTR retries; EAGAIN, an error or a zero-byte send ends the loop, returning what was
// sent so far.
std::size_t StreamConnection::sendWithoutWaiting(const std::string& bytes) const {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t sent = ::send(descriptor_, bytes.data() + written, bytes.size() - written,
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0)
            written += static_cast<std::size_t>(sent);
        else if (sent < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return written;
}

void StreamConnection::writeRest() {
    // writingFrames_ is left alone meanwhile, since queueFrame appends only to outbox_ while
    // writing_ is true.
    const std::string_view rest = std::string_view(writingFrames_).substr(writingFrom_);
    boost::asio::async_write(socket_, boost::asio::buffer(rest.data(), rest.size()),
                             [self = shared_from_this(), size = rest.size()](const boost::system::error_code& error,
                                                                             std::size_t) {
                                 std::unique_lock lock(self->mutex_);
                                 // The whole remainder is released, whether written or not, so
                                 // pendingBytes_ and the budget drop back on failure too.
                                 self->release(size);
                                 if (!error) {
                                     // Picks up any frames queued while the async write ran.
                                     self->writeQueued(lock);
                                     return;
                                 }
                                 self->writing_ = false;
                                 lock.unlock();
                                 if (self->markClosed()) self->shutDown("write failed: " + error.message(), true);
                             });
}

// Called under mutex_. The shared budget is asked only when the own limit holds, and a refusal
// from it takes nothing from it.
bool StreamConnection::refuses(std::size_t bytes) {
    if (pendingBytes_ > limits_.refuseAbove) return true;
    return limits_.sharedBudget && !limits_.sharedBudget->take(bytes);
}

void StreamConnection::release(std::size_t bytes) {
    pendingBytes_ -= bytes;
    if (limits_.sharedBudget) limits_.sharedBudget->giveBack(bytes);
    // Reading resumes once output falls to half the pause threshold: with pauseReadingAbove 1000,
    // reading paused at 1200 resumes at 500 or less.
    if (!readingPaused_ || closed_ || pendingBytes_ > limits_.pauseReadingAbove / 2) return;
    readingPaused_ = false;
    boost::asio::post(socket_.get_executor(), [self = shared_from_this()] { self->readMore(); });
}

// Called without mutex_; the shutdown runs on the executor and reports the failure to onClose.
void StreamConnection::disconnectUnread() {
    if (!markClosed()) return;
    FOUNDATION_LOG(connectionLogger(), log::severity::error)
        << "Disconnecting \"" << partnerName() << "\": it does not read";
    boost::asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
        self->shutDown("it does not read what is sent to it", true);
    });
}

// True when there is something for takeInput: bytes, end of stream as eof, or a real error. False
// only when nothing has arrived yet, so the caller may look again.
bool StreamConnection::receiveWithoutWaiting(boost::system::error_code& error, std::size_t& received) {
    const ssize_t got = ::recv(descriptor_, readBuffer_.data(), readBuffer_.size(), MSG_DONTWAIT);
    if (got > 0) {
        received = static_cast<std::size_t>(got);
        return true;
    }
    if (got == 0) {
        error = boost::asio::error::eof;
        return true;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
    error = boost::system::error_code(errno, boost::system::system_category());
    return true;
}

bool StreamConnection::inputWaiting() const {
    pollfd socket{descriptor_, POLLIN, 0};
    // A zero timeout never waits. Readable data, a hangup or an error, and a failed poll as well,
    // all count as input.
    return ::poll(&socket, 1, 0) != 0;
}

void StreamConnection::readMore() {
    // A partner often answers within microseconds: reading its next bytes here, after a brief look for them,
    // spares the reactor's wake-up. After a few reads the thread's other work gets its turn before reading on.
    constexpr int kDirectReads = 8;
    // After eight direct reads the loop posts itself again, letting the executor's other handlers
    // run.
    for (int read = 0; read < kDirectReads; ++read) {
        // Where another connection is being read, or looking does not pay, the reactor's own first read finds
        // input already there.
        if (readConnections.several(std::chrono::steady_clock::now()) || !inputLook_.begin()) return awaitInput();
        boost::system::error_code error;
        std::size_t received = 0;
        // Asking whether input is there leaves the socket's queue to the partner's writer, where a read would
        // contend with it; the read comes once there is input.
        bool asked = false;
        const bool found = inputLook_.look([&] {
            // Returning true ends the look: the connection is closed, or a receive produced a
            // result.
            if (closed_) return true;
            if (asked && !inputWaiting()) return false;
            asked = true;
            return receiveWithoutWaiting(error, received);
        });
        if (!found) return awaitInput();
        inputLook_.found();
        // A false answer means the connection closed or reading paused; paused reading resumes
        // only through release.
        if (closed_ || !takeInput(error, received)) return;
    }
    boost::asio::post(socket_.get_executor(), [self = shared_from_this()] { self->readMore(); });
}

void StreamConnection::awaitInput() {
    if (closed_) return;
    // The handler carries on with readMore, so direct reading is tried again after each awaited
    // read.
    socket_.async_read_some(boost::asio::buffer(readBuffer_), [self = shared_from_this()](
                                                                  const boost::system::error_code& error,
                                                                  std::size_t received) {
        self->inputLook_.found();
        if (self->takeInput(error, received)) self->readMore();
    });
}

bool StreamConnection::takeInput(const boost::system::error_code& error, std::size_t received) {
    // End of stream and read errors close the connection and report the failure to onClose.
    if (error) {
        if (markClosed())
            shutDown(error == boost::asio::error::eof ? "the partner closed the connection"
                                                      : "read failed: " + error.message(),
                     true);
        return false;
    }
    readConnections.readFrom(this, std::chrono::steady_clock::now());
    try {
        // reader_ keeps a partial frame until the bytes that complete it arrive.
        reader_.append(std::string_view(readBuffer_.data(), received));
        for (;;) {
            // Each frame is made in the arena over the one before, so that reading reuses the same memory.
            frameArena_.Reset();
            auto* frame = google::protobuf::Arena::CreateMessage<wire::Frame>(&frameArena_);
            if (!reader_.next(*frame)) break;
            handleFrame(*frame);
            // A frame may close the connection, for example through a refused handshake, and then
            // the frames after it are dropped.
            if (closed_) return false;
        }
        frameArena_.Reset();
    } catch (const std::exception& failure) {
        FOUNDATION_LOG(connectionLogger(), log::severity::error)
            << "Closing the connection to \"" << partnerName() << "\": " << failure.what();
        if (markClosed()) shutDown(failure.what(), true);
        return false;
    }
    std::lock_guard lock(mutex_);
    // Reading pauses while more output is pending than pauseReadingAbove; release resumes it.
    readingPaused_ = pendingBytes_ > limits_.pauseReadingAbove;
    return !readingPaused_;
}

void StreamConnection::handleFrame(const wire::Frame& frame) {
    if (frame.kind_case() == wire::Frame::kHandshake) {
        handleHandshake(frame.handshake());
        return;
    }
    // partner_ is touched only on the reading path and so goes unlocked; partnerName_ is the
    // locked copy for other threads.
    if (partner_.empty()) throw FrameError("a frame came before the handshake");
    if (frame.kind_case() == wire::Frame::kMessage)
        handleMessage(frame.message());
    else
        exchange_->receiveReply(partner_, frame.reply().id(), Reply::defaultReply());
}

void StreamConnection::handleHandshake(const wire::Handshake& handshake) {
    if (!partner_.empty()) throw FrameError("a second handshake came");
    if (handshake.name().empty()) throw FrameError("the handshake names no partner");
    // Both protocol and version must match this end exactly.
    if (handshake.protocol() != local_.protocol || handshake.version() != local_.version)
        throw FrameError("the partner speaks protocol \"" + handshake.protocol() + "\" version \"" +
                         handshake.version() + "\", not \"" + local_.protocol + "\" version \"" + local_.version + "\"");
    partner_ = handshake.name();
    {
        std::lock_guard lock(mutex_);
        // From here on, queueFrame accepts frames that need a handshake.
        partnerName_ = partner_;
    }
    // Moved out so that the handler runs at most once; a false answer closes the connection as a
    // failure.
    auto accept = std::move(onHandshake_);
    onHandshake_ = nullptr;
    if (accept && !accept(handshake.name())) {
        if (markClosed()) shutDown("the partner was refused", true);
    }
}

void StreamConnection::handleMessage(const wire::MessageFrame& frame) {
    // The partner's mistakes lose the message alone: the connection stays.
    try {
        // The sender is the partner with an empty service; the destination is this exchange under
        // the frame's service; a reply is wanted unless no_reply is set.
        auto envelope = boost::make_shared<const Envelope>(
            ExchangeProtocol::decode(frame.type(), frame.payload()),
            RouteInfo{Address(partner_, ""), Address(exchange_->localName(), frame.service()), !frame.no_reply()},
            frame.id());
        exchange_->receive(envelope, *this, frame.payload().size());
    } catch (const std::exception& refused) {
        FOUNDATION_LOG(connectionLogger(), log::severity::error)
            << "Dropped a message of type \"" << shortened(frame.type()) << "\" from \"" << partner_
            << "\": " << shortened(refused.what());
    }
}

// Only the first caller gets true. Frames queued but not yet sent are dropped and their bytes
// released; bytes already handed to a writer are released by that writer.
bool StreamConnection::markClosed() {
    std::string partner;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        closed_ = true;
        release(outbox_.size());
        outbox_.clear();
        partner = partnerName_;
    }
    // Detaching happens outside the lock, through a shared pointer that keeps the connection alive
    // while the exchange drops it.
    if (!partner.empty()) exchange_->detachPartnerLink(partner, shared_from_this());
    return true;
}

// Runs on the socket's executor. Errors from shutting down and closing the socket are ignored.
// onClose is moved out, so it is called at most once, and only when fail is set.
void StreamConnection::shutDown(const std::string& reason, bool fail) {
    {
        // No new write starts once closed; one under way on another thread uses the descriptor until it returns.
        std::unique_lock lock(mutex_);
        // Waits until any direct send has returned, so the descriptor is not closed under it;
        // async operations still pending end with an error once the socket closes.
        directSendDone_.wait(lock, [this] { return !sendingDirectly_; });
    }
    boost::system::error_code ignored;
    socket_.shutdown(Socket::shutdown_both, ignored);
    socket_.close(ignored);
    FOUNDATION_LOG(connectionLogger(), log::severity::detail)
        << "Connection to \"" << partnerName() << "\" ended: " << reason;
    auto onClose = std::move(onClose_);
    onClose_ = nullptr;
    onHandshake_ = nullptr;
    if (fail && onClose) onClose(reason);
}

}  // namespace foundation::msg_svc::exchange
