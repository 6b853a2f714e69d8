/*
 * Holds the logging library's process-wide state behind one mutex. start validates its arguments,
 * opens the optional persistence file and creates the shared service and, on request, the partner
 * support; stop drops all of them along with the open sessions. log checks the running and opt-in
 * state under the lock, writes one JSON line stamped with the newest open session's key, and then
 * notifies TapRegistry outside the lock. Session start and end events go through log only after
 * the lock is released, because the mutex is not recursive and log takes it again. The opt-in
 * choice is written to a ".optin" file beside the persistence path only after startOptInSettings
 * has run.
 */
#include "ServiceCore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "ItemJson.h"
#include "TapRegistry.h"
#include "platform/private_file.h"
#include "ravo/PlatformInfo.h"
#include "text_hash/hash_hex.h"

namespace ravo::detail {
namespace {

// Guards the operations that need a started service; the message names the state the caller broke.
void requireRunning(bool running) {
    if (!running) throw std::logic_error("the usage-data logging service is not running");
}

}  // namespace

// Never destroyed: callers may still stop the service while static objects go away at exit.
ServiceCore& ServiceCore::instance() {
    // Function-local static initialisation runs once, even when the first calls race.
    static auto* core = new ServiceCore;
    return *core;
}

// A repeated start or an empty application name throws before anything changes.
void ServiceCore::start(const LoggingServiceOptions& options, const ApplicationInfo& application, bool partner) {
    std::lock_guard lock(mutex_);
    if (running_) throw std::logic_error("the usage-data logging service is already running");
    if (application.name.empty()) throw std::invalid_argument("the usage-data application name is empty");
    // With no persistence path file_ stays closed, and log then answers success without writing.
    if (!options.persistencePath.empty()) file_.open(options.persistencePath);
    options_ = options;
    application_ = application;
    shared_.reset(new SharedLoggingService);
    if (partner) {
        // The partner key hashes the machine hash and the application name joined by '/', for
        // example "m" and "app" give hashHex("m/app").
        partner_.reset(new LoggingPartnerSupport(
            text_hash::hashHex(PlatformInfo::getInstance().getMachineHash() + '/' + application.name)));
    }
    // Set last, so a throw from any earlier step leaves the service stopped.
    running_ = true;
}

void ServiceCore::stop() {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
    // optIn_ itself survives a restart; only its persistence must be asked for again through
    // startOptInSettings.
    optInSettings_ = false;
    sessions_.clear();
    shared_.reset();
    partner_.reset();
    file_.close();
}

void ServiceCore::flush() {
    std::lock_guard lock(mutex_);
    file_.reportLosses();
}

void ServiceCore::setOptIn(bool optIn) {
    std::lock_guard lock(mutex_);
    optIn_ = optIn;
    // Once persistence has started, a failed write throws, but optIn_ has already taken the new
    // value.
    if (optInSettings_) keepOptInChoice();
}

bool ServiceCore::optIn() const {
    std::lock_guard lock(mutex_);
    return optIn_;
}

fl::filesystem::basic_path ServiceCore::optInSettingsPath() const {
    // For example, "usage.log" gives "usage.log.optin".
    return fl::filesystem::basic_path(options_.persistencePath.native() + u".optin");
}

// Runs with mutex_ held, because optIn_ is read here. An empty refusal means the file was
// replaced.
void ServiceCore::keepOptInChoice() const {
    if (options_.persistencePath.empty()) return;
    const std::string refusal =
        platform::replacePrivateFile(optInSettingsPath().std_path().string(), optIn_ ? "1\n" : "0\n");
    if (!refusal.empty()) {
        throw std::runtime_error("cannot keep the opt-in choice in " + optInSettingsPath().string() + ": " + refusal);
    }
}

std::optional<std::string> ServiceCore::keptOptInChoice() const {
    const auto file =
        platform::openPrivateFile(optInSettingsPath().std_path().string(), platform::PrivateFileUse::read);
    // A missing file means no choice was kept; any other failure to open it throws.
    if (file.error == ENOENT) return std::nullopt;
    if (file.descriptor < 0) {
        throw std::runtime_error("cannot read the opt-in choice in " + optInSettingsPath().string() + ": " +
                                 file.refusal);
    }
    char text[16];
    const ssize_t length = ::read(file.descriptor, text, sizeof text);
    ::close(file.descriptor);
    std::string choice;
    // A failed read counts as empty text. The first whitespace-separated word is kept, so "1\n"
    // gives "1", and an empty file gives "".
    std::istringstream(std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0)) >> choice;
    return choice;
}

void ServiceCore::startOptInSettings() {
    std::lock_guard lock(mutex_);
    requireRunning(running_);
    if (!options_.persistencePath.empty()) {
        if (const auto choice = keptOptInChoice()) {
            // Only "0" or "1" is accepted; anything else throws and leaves optInSettings_ false.
            if (*choice != "0" && *choice != "1") {
                throw std::runtime_error("unreadable opt-in choice in " + optInSettingsPath().string());
            }
            optIn_ = *choice == "1";
        }
    }
    optInSettings_ = true;
}

RavoResponse ServiceCore::log(const DataIdentification& identification, const RavoData& data,
                              const RavoOption& option) {
    RavoResponse response;
    bool optedIn = false;
    {
        std::lock_guard lock(mutex_);
        // A stopped service answers with a default response and does not notify taps.
        if (!running_) return response;
        optedIn = optIn_;
        if (!optedIn) {
            response.status = STS_RAVO_NOT_OPTED_IN;
        } else if (!file_.isOpen()) {
            response.status = STS_RAVO_SUCCESS;
        } else {
            static const std::string noSession;
            ItemContext context{application_, sessions_.empty() ? noSession : sessions_.back().key,
                                option.time.value_or(std::chrono::system_clock::now())};
            bool written = file_.append(itemJsonLine(context, identification, data));
            response.status = written ? STS_RAVO_SUCCESS : STS_RAVO_WRITE_FAILED;
        }
    }
    // Taps run after the lock is released, so a tap that calls back into the core does not block
    // on mutex_; they run whether or not the user opted in.
    TapRegistry::instance().notify(identification, data, optedIn);
    return response;
}

std::shared_ptr<SharedLoggingService> ServiceCore::sharedService() const {
    std::lock_guard lock(mutex_);
    // The copy keeps the service alive for the caller even after stop resets shared_.
    return shared_;
}

std::shared_ptr<LoggingPartnerSupport> ServiceCore::partnerSupport() const {
    std::lock_guard lock(mutex_);
    return partner_;
}

// Two 64-bit draws each print as 16 zero-padded hex digits, 32 characters plus the terminator.
// Draws 1 and 0xab give "0000000000000001" followed by "00000000000000ab". Called only under
// mutex_, which keyRandom_ needs.
std::string ServiceCore::newSessionKey() {
    char digits[33];
    std::snprintf(digits, sizeof digits, "%016llx%016llx", static_cast<unsigned long long>(keyRandom_()),
                  static_cast<unsigned long long>(keyRandom_()));
    return digits;
}

std::string ServiceCore::startSession(const ApplicationInfo& application, const SessionOptions& options) {
    Session session;
    {
        std::lock_guard lock(mutex_);
        requireRunning(running_);
        // A caller's key is taken as it stands; only an empty key gets a generated one.
        session = Session{options.sessionKey.empty() ? newSessionKey() : options.sessionKey, application,
                          options.sendSessionStartAndEnd};
        auto open = std::find_if(sessions_.begin(), sessions_.end(),
                                 [&](const Session& known) { return known.key == session.key; });
        // Joining an open session neither opens it twice nor announces it again.
        if (open != sessions_.end()) return session.key;
        sessions_.push_back(session);
    }
    if (session.sendStartAndEnd) logSessionEvent("session.start", session);
    return session.key;
}

// An unknown key is ignored, and no running check is made. Any open session may end, after which
// log stamps the newest one left.
void ServiceCore::endSession(const std::string& sessionKey) {
    Session session;
    {
        std::lock_guard lock(mutex_);
        auto open = std::find_if(sessions_.begin(), sessions_.end(),
                                 [&](const Session& known) { return known.key == sessionKey; });
        if (open == sessions_.end()) return;
        session = *open;
        sessions_.erase(open);
    }
    if (session.sendStartAndEnd) logSessionEvent("session.end", session);
}

void ServiceCore::logSessionEvent(const char* name, const Session& session) {
    RavoData data{{{"sessionKey", session.key},
                   {"application", session.application.name},
                   {"applicationVersion", session.application.version}}};
    // Session events are version "1" and are stamped with the current time.
    log(DataIdentification{name, "1"}, data, RavoOption{});
}

}  // namespace ravo::detail
