/*
 * Routes envelopes between this process's message queues, keyed by service, and partner links,
 * keyed by partner name, with every map and counter guarded by mutex_. send picks a queue or link
 * and registers any reply callback under the lock, then delivers without it, undoing the
 * registration if delivery throws. Envelopes from partners pass checkSender, then go to the
 * service's queue or are held, within count, byte and age limits, until registerMessageQueue hands
 * them over in order. Replies reach answer, directly for local senders or through receiveReply
 * from partner links; answer calls each callback at most once, and detaching a partner drops its
 * outstanding callbacks.
 */
#include "foundation/msg_svc/exchange/default_exchange.h"

#include <stdexcept>
#include <unistd.h>

#include <boost/make_shared.hpp>

#include "channel_logger.h"
#include "foundation/log/diagnostic_logger.h"
#include "foundation/msg_svc/exchange/envelope.h"
#include "foundation/msg_svc/exchange/message_queue.h"
#include "foundation/msg_svc/exchange/partner_link.h"
#include "foundation/msg_svc/logging/exchange_trace_logger.h"

namespace foundation::msg_svc::exchange {
namespace {

constexpr char kChannel[] = "foundation::msg_svc::exchange::DefaultExchange";
// A pointer to the channel's logger function; the logger itself is made on its first call.
constexpr auto exchangeLogger = detail::channelLogger<kChannel>;

}  // namespace

// One exchange per process, named after its process id (process 4242 gives "process-4242"), made
// on the first call.
boost::shared_ptr<DefaultExchange> ExchangeApi::defaultInstance() {
    static const boost::shared_ptr<DefaultExchange> exchange =
        boost::make_shared<DefaultExchange>("process-" + std::to_string(::getpid()));
    return exchange;
}

boost::shared_ptr<ExchangeApi> ExchangeApi::instance() { return defaultInstance(); }

DefaultExchange::DefaultExchange(std::string localName) : localName_(std::move(localName)) {}

void DefaultExchange::send(const boost::shared_ptr<const Message>& message, const Address& destination,
                           const ReplyCallback& onReply) {
    if (!message) throw std::invalid_argument("cannot send an empty message");
    // Local when the destination's partner is this process's own name; its service then picks the
    // queue.
    const bool local = destination.partner() == localName_;
    boost::shared_ptr<MessageQueue> queue;
    boost::shared_ptr<PartnerLink> link;
    IDType id = 0;
    {
        std::lock_guard lock(mutex_);
        if (local) {
            queue = queueServing(destination.service());
        } else {
            auto found = partners_.find(destination.partner());
            if (found == partners_.end())
                throw std::runtime_error("no route to partner \"" + destination.partner() + "\"");
            link = found->second.link;
        }
        // Ids come from a counter under the lock, so each send gets its own. The callback is
        // registered before delivery, so a reply arriving during delivery finds it. An unknown
        // service or partner has already thrown above, before any id or callback was taken.
        id = nextMessageId_++;
        if (onReply) pendingReplies_[id] = PendingReply{destination.partner(), onReply};
    }
    // The sender address carries this process's name and an empty service; the flag tells the
    // receiver whether a reply is awaited.
    auto envelope = boost::make_shared<const Envelope>(
        message, RouteInfo{Address(localName_, ""), destination, static_cast<bool>(onReply)}, id);
    if (logging::ExchangeTraceLogger::enabled())
        logging::ExchangeTraceLogger::log(logging::ExchangeTraceLogger::kMessageSent, message, envelope.get(),
                                          "DefaultExchange");
    // Delivered with the lock released, so that a queue or link that calls back into the exchange
    // can take mutex_.
    try {
        if (queue)
            queue->submit(envelope);
        else
            link->deliver(envelope);
    } catch (...) {
        std::lock_guard lock(mutex_);
        // Erasing an id that has no callback, because none was given, changes nothing; the
        // original exception still reaches the caller.
        pendingReplies_.erase(id);
        throw;
    }
}

void DefaultExchange::registerMessageQueue(const std::string& service, const boost::shared_ptr<MessageQueue>& queue) {
    if (!queue) throw std::invalid_argument("cannot register an empty message queue");
    std::unique_lock lock(mutex_);
    // Expired messages are dropped first, so that only messages still within their wait are handed
    // over.
    dropExpiredHeld();
    // Until the held messages are all handed over the queue stays unregistered, so that messages arriving
    // meanwhile are held after them instead of overtaking them. Handed over without the lock: a queue may
    // answer from submit.
    for (auto held = held_.find(service); held != held_.end(); held = held_.find(service)) {
        const auto waiting = std::move(held->second);
        held_.erase(held);
        for (const auto& held : waiting) heldBytes_ -= held.bytes;
        // The counters drop before the lock is released, so that hold's limits count only messages
        // still waiting.
        heldCount_ -= waiting.size();
        lock.unlock();
        for (const auto& held : waiting) {
            try {
                queue->submit(held.envelope);
            } catch (const std::exception&) {
                // Refused by the queue as it would have been on arrival; the others still go.
            }
        }
        lock.lock();
    }
    // Reached only after a pass finds nothing held for the service; any queue already registered
    // there is replaced.
    queues_[service] = queue;
}

void DefaultExchange::unregisterMessageQueue(const std::string& service) {
    std::lock_guard lock(mutex_);
    // Held messages are not touched; envelopes arriving for the service from now on are held
    // again.
    queues_.erase(service);
}

void DefaultExchange::attachPartner(const std::string& partner, const boost::shared_ptr<PartnerLink>& link) {
    if (!link) throw std::invalid_argument("cannot attach an empty partner link");
    if (partner == localName_) throw std::invalid_argument("a partner cannot take this process's name");
    std::lock_guard lock(mutex_);
    // Replaces any link already attached under this name and grants full rights; callbacks
    // awaiting that partner's replies are kept.
    partners_[partner] = Partner{link, PartnerRights::sendAndHear};
}

void DefaultExchange::detachPartner(const std::string& partner) {
    std::lock_guard lock(mutex_);
    partners_.erase(partner);
    dropPendingRepliesOf(partner);
}

bool DefaultExchange::attachNewPartner(const std::string& partner, const boost::shared_ptr<PartnerLink>& link,
                                       PartnerRights rights) {
    if (!link) throw std::invalid_argument("cannot attach an empty partner link");
    // Unlike attachPartner, refuses the local name and a name already taken with false instead of
    // replacing or throwing.
    if (partner == localName_) return false;
    std::lock_guard lock(mutex_);
    return partners_.emplace(partner, Partner{link, rights}).second;
}

void DefaultExchange::detachPartnerLink(const std::string& partner, const boost::shared_ptr<PartnerLink>& link) {
    std::lock_guard lock(mutex_);
    auto found = partners_.find(partner);
    // Only the link currently attached is detached, so a link closing late cannot remove the link
    // that replaced it.
    if (found == partners_.end() || found->second.link != link) return;
    partners_.erase(found);
    dropPendingRepliesOf(partner);
}

// Called with mutex_ held, as in send.
boost::shared_ptr<MessageQueue> DefaultExchange::queueServing(const std::string& service) const {
    auto found = queues_.find(service);
    if (found == queues_.end()) throw std::runtime_error("no message queue serves \"" + service + "\"");
    return found->second;
}

void DefaultExchange::dropPendingRepliesOf(const std::string& partner) {
    // Called with mutex_ held; the dropped callbacks are never called.
    std::erase_if(pendingReplies_, [&](const auto& entry) { return entry.second.partner == partner; });
}

void DefaultExchange::checkSender(const std::string& sender, const PartnerLink& from) const {
    auto found = partners_.find(sender);
    // The sender must be attached through this very link object, not just under the name it
    // claims.
    if (found == partners_.end() || found->second.link.get() != &from)
        throw std::runtime_error("\"" + sender + "\" is not attached through the link it sent on");
    // Throws while receive holds the lock; the guard releases it as the exception leaves.
    if (found->second.rights == PartnerRights::hearOnly)
        throw std::runtime_error("\"" + sender + "\" only listens: its messages are refused");
}

void DefaultExchange::receive(const boost::shared_ptr<const Envelope>& envelope, const PartnerLink& from,
                              std::size_t bytes) {
    if (!envelope) return;
    const std::string& service = envelope->getRouting().destination.service();
    boost::shared_ptr<MessageQueue> queue;
    {
        std::lock_guard lock(mutex_);
        checkSender(envelope->getRouting().sender.partner(), from);
        dropExpiredHeld();
        auto found = queues_.find(service);
        if (found == queues_.end()) {
            // hold throws when the limits are reached; the error goes back to the partner link
            // that called receive.
            hold(service, Held{envelope, bytes, std::chrono::steady_clock::now()});
            return;
        }
        queue = found->second;
    }
    queue->submit(envelope);
}

void DefaultExchange::hold(const std::string& service, Held held) {
    // Refused when the count is already at its limit or the new bytes would pass the byte limit;
    // reaching the byte limit exactly is allowed.
    if (heldCount_ >= kMaxHeldMessages || heldBytes_ + held.bytes > kMaxHeldBytes)
        throw std::runtime_error("no message queue serves \"" + service + "\" and too many messages wait");
    heldBytes_ += held.bytes;
    ++heldCount_;
    held_[service].push_back(std::move(held));
}

void DefaultExchange::dropExpiredHeld() {
    if (held_.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    std::size_t dropped = 0;
    for (auto service = held_.begin(); service != held_.end();) {
        auto& waiting = service->second;
        // Each service's messages are appended in arrival order on a steady clock, so expired ones
        // sit at the front and the scan stops at the first that is still waiting in time.
        while (!waiting.empty() && now - waiting.front().since > kMaxHeldWait) {
            heldBytes_ -= waiting.front().bytes;
            --heldCount_;
            ++dropped;
            waiting.pop_front();
        }
        // Services left empty are erased, so that held_.empty() means nothing is held and the loop
        // in registerMessageQueue ends.
        service = waiting.empty() ? held_.erase(service) : std::next(service);
    }
    if (dropped > 0)
        FOUNDATION_LOG(exchangeLogger(), log::severity::error)
            << "Dropped " << dropped << " messages that waited more than " << kMaxHeldWait.count()
            << " s for a service that has no queue";
}

void DefaultExchange::sendReply(const Address& sender, IDType messageId, const boost::shared_ptr<const Reply>& reply,
                                const std::string& /*text*/) {
    if (sender.partner() == localName_) {
        // Local replies pass an empty partner, so answer skips the partner check.
        answer(messageId, "", reply);
        return;
    }
    // A reply for a partner that is no longer attached is dropped.
    if (auto link = linkFor(sender.partner())) link->deliverReply(sender, messageId, reply);
}

void DefaultExchange::receiveReply(const std::string& partner, IDType messageId,
                                   const boost::shared_ptr<const Reply>& reply) {
    // An empty partner is ignored, so a partner link cannot skip the partner check that only local
    // replies skip.
    if (!partner.empty()) answer(messageId, partner, reply);
}

void DefaultExchange::answer(IDType messageId, const std::string& partner, const boost::shared_ptr<const Reply>& reply) {
    ReplyCallback callback;
    {
        std::lock_guard lock(mutex_);
        auto found = pendingReplies_.find(messageId);
        // Ignored when the id is unknown, already answered or dropped, or the reply comes from a
        // partner other than the one the message went to.
        if (found == pendingReplies_.end() || (!partner.empty() && found->second.partner != partner)) return;
        callback = std::move(found->second.callback);
        pendingReplies_.erase(found);
    }
    // Called outside the lock, so that the callback can send again.
    callback(reply);
}

boost::shared_ptr<PartnerLink> DefaultExchange::linkFor(const std::string& partner) const {
    std::lock_guard lock(mutex_);
    auto found = partners_.find(partner);
    // Returns its own reference to the link, which stays alive after the lock is released.
    return found == partners_.end() ? nullptr : found->second.link;
}

}  // namespace foundation::msg_svc::exchange
