/*
 * Builds an exchange endpoint that replies to every message sent to its browser window service and
 * either keeps each message or passes it to an observer. It also gives two ways of reaching a
 * partner: a host that listens on a socket in its own private folder, and a peer that connects to
 * a given socket path. Both report the partner's arrival and departure through partnerConnected
 * and partnerEnded. Those two methods and the inbox change shared state under one mutex and wake
 * every waiter on one condition variable. Each wait checks its predicate under that mutex, so it
 * also sees events from before the call. Sending needs a partner first.
 */
#include "ExchangeHost.h"

#include <atomic>
#include <future>
#include <stdexcept>

#include <boost/asio/strand.hpp>
#include <boost/make_shared.hpp>

#include "PrivateFolder.h"
#include "cef/transport/cef_server_transport_listener.h"
#include "cefexchange/cef_service_api.h"
#include "cefexchange/gaviston.h"
#include "foundation/io/io_service_threadpool.h"
#include "foundation/msg_svc/exchange/exchange_protocol.h"
#include "foundation/msg_svc/exchange/message_queue.h"
#include "foundation/msg_svc/exchange/stream_connection.h"

namespace veltrane_host {
namespace {

namespace exchange = foundation::msg_svc::exchange;

const char kProtocol[] = "CEF";
const char kVersionKey[] = "CURRENT_TARNEL_VERSION";

// Runs the protocol initialisation once per process, however many endpoints are built, because a
// function-local static is initialised only once even when threads race.
void initProtocols() {
    static const bool ready = [] {
        exchange::ExchangeProtocol::init();
        cefexchange::Gaviston::init();
        return true;
    }();
    (void)ready;
}

}  // namespace

// Every call names a new socket in one folder for the whole process, and the counter keeps the
// names apart: stem "peer" gives peer-0.sock, then peer-1.sock.
std::string freshSocketPath(const std::string& stem) {
    static const PrivateFolder folder("veltrane-host");
    static std::atomic<int> counter{0};
    return folder / (stem + "-" + std::to_string(counter++) + ".sock");
}

// Keeps every message and answers it with the plain reply, as a host does.
class ExchangeEndpoint::Inbox : public exchange::MessageQueue {
public:
    Inbox(ExchangeEndpoint& owner, const boost::shared_ptr<exchange::DefaultExchange>& exchange)
        : MessageQueue(boost::weak_ptr<exchange::ExchangeApi>(exchange)), owner_(owner) {}

    void stop() override {}
    // Builds the record before taking the lock, notifies after releasing it, and replies last, so
    // a sender's reply callback runs only once the message is visible to waitFor or the observer.
    void submit(const boost::shared_ptr<const exchange::Envelope>& envelope) override {
        {
            Received message{envelope->getRouting().sender.partner(), envelope->getMessageId(), envelope->getMessage()};
            std::lock_guard lock(owner_.mutex_);
            if (owner_.observer_)
                owner_.observer_(message);
            else
                received_.push_back(std::move(message));
        }
        owner_.changed_.notify_all();
        sendReply(exchange::Routing(envelope->getRouting(), exchange()), envelope->getMessageId(),
                  exchange::Reply::defaultReply(), "");
    }

    // Under the owner's mutex.
    std::vector<Received> received_;

private:
    ExchangeEndpoint& owner_;
};

ExchangeEndpoint::ExchangeEndpoint(const std::string& name, std::size_t ioThreads)
    : pool_(foundation::io::IOServiceThreadpool::createThreadpool(ioThreads)),
      exchange_(boost::make_shared<exchange::DefaultExchange>(name)) {
    initProtocols();
    // The inbox needs exchange_ for its weak pointer, so it is built here in the body.
    inbox_ = boost::make_shared<Inbox>(*this, exchange_);
    exchange_->registerMessageQueue(cefexchange::CEFServiceAPI::serviceName, inbox_);
}

ExchangeEndpoint::~ExchangeEndpoint() {
    exchange_->unregisterMessageQueue(cefexchange::CEFServiceAPI::serviceName);
    pool_->stop();
}

const std::string& ExchangeEndpoint::name() const { return exchange_->localName(); }

std::optional<std::string> ExchangeEndpoint::partner() const {
    std::lock_guard lock(mutex_);
    return partner_;
}

bool ExchangeEndpoint::waitForPartner(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return partner_.has_value(); });
}

// The promise is shared so that it outlives this call if the reply comes after a timeout. Returns
// false when send throws (for example, with no partner yet) or when no reply arrives in time.
bool ExchangeEndpoint::command(const boost::shared_ptr<const exchange::Message>& message,
                               std::chrono::milliseconds timeout) {
    auto answered = std::make_shared<std::promise<void>>();
    auto reply = answered->get_future();
    try {
        send(message, [answered](const auto&) { answered->set_value(); });
    } catch (const std::exception&) {
        return false;
    }
    return reply.wait_for(timeout) == std::future_status::ready;
}

void ExchangeEndpoint::send(const boost::shared_ptr<const exchange::Message>& message,
                            exchange::ExchangeApi::ReplyCallback onReply) {
    // Reads the partner once under the lock and sends outside it, so mutex_ is never held during
    // the exchange's send.
    const std::optional<std::string> to = partner();
    if (!to) throw std::runtime_error("no partner to send to");
    exchange_->send(message, exchange::Address(*to, cefexchange::CEFServiceAPI::serviceName), onReply);
}

void ExchangeEndpoint::observe(std::function<void(const Received&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<ExchangeEndpoint::Received> ExchangeEndpoint::received() const {
    std::lock_guard lock(mutex_);
    return inbox_->received_;
}

// The predicate runs under mutex_ on each wake-up. Once an observer is set, nothing more is kept,
// so the predicate only sees messages that came before.
bool ExchangeEndpoint::waitFor(const std::function<bool(const std::vector<Received>&)>& done,
                               std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return done(inbox_->received_); });
}

bool ExchangeEndpoint::partnerGone() const {
    std::lock_guard lock(mutex_);
    return partnerGone_;
}

bool ExchangeEndpoint::waitForPartnerGone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return partnerGone_; });
}

void ExchangeEndpoint::partnerConnected(const std::string& partner) {
    {
        std::lock_guard lock(mutex_);
        partner_ = partner;
    }
    changed_.notify_all();
}

// partnerGone_ is never reset, so waitForPartnerGone returns at once after the first end.
void ExchangeEndpoint::partnerEnded() {
    {
        std::lock_guard lock(mutex_);
        partnerGone_ = true;
    }
    changed_.notify_all();
}

// The listener is built in the body because it needs the base's pool_, exchange_ and name(), and
// socketPath_, which is initialised after folder_.
ExchangeHost::ExchangeHost(std::size_t ioThreads)
    : ExchangeEndpoint("host", ioThreads), folder_("veltrane-host"), socketPath_(folder_ / "host.sock") {
    listener_ = boost::make_shared<cef::transport::CEFServerTransportListener>(
        *pool_, exchange_, exchange::HandshakeInfo{name(), kProtocol, kVersionKey},
        std::vector<std::string>{socketPath_});
    listener_->registerCallbacks(
        [this](const std::string& partner, exchange::IDType, std::shared_ptr<cef::transport::CEFServerTransportAPI>,
               bool refused) {
            // Only an accepted connection sets the partner; a refused one leaves partner_ as it
            // was.
            if (!refused) partnerConnected(partner);
        },
        [this](std::shared_ptr<cef::transport::CEFServerTransportAPI>) { partnerEnded(); },
        cef::transport::CEFServerTransportListener::ConnectionFailed());
}

ExchangeHost::~ExchangeHost() { close(); }

void ExchangeHost::close() { listener_->close(); }

ExchangePeer::ExchangePeer(const std::string& name, const std::string& socketPath) : ExchangeEndpoint(name) {
    // Connects synchronously, so an unreachable path throws before any connection is created.
    exchange::StreamConnection::Socket socket(boost::asio::make_strand(pool_->ioContext()));
    boost::system::error_code error;
    socket.connect(boost::asio::local::stream_protocol::endpoint(socketPath), error);
    if (error) throw std::runtime_error("cannot reach \"" + socketPath + "\": " + error.message());
    auto exchange = exchange_;
    // The handshake callback needs the connection that create has not yet returned, so it captures
    // a shared holder, which this same statement fills.
    auto connection = std::make_shared<boost::shared_ptr<exchange::StreamConnection>>();
    *connection = exchange::StreamConnection::create(
        std::move(socket), exchange_, exchange::HandshakeInfo{name, kProtocol, kVersionKey},
        [this, exchange, connection](const std::string& partner) {
            exchange->attachPartner(partner, *connection);
            partnerConnected(partner);
            return true;
        },
        [this](const std::string&) { partnerEnded(); });
    connection_ = *connection;
    // The connection is started only after connection_ is set, so close() always has a connection
    // to act on.
    connection_->start();
}

ExchangePeer::~ExchangePeer() { close(); }

void ExchangePeer::close() { connection_->close(); }

}  // namespace veltrane_host
