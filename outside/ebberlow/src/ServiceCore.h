/*
 * Declares the singleton that holds the logging library's state. Every field that changes is
 * guarded by mutex_, and the private constructor leaves instance() as the only way to reach the
 * object. Public calls lock for themselves; the private helpers keepOptInChoice and newSessionKey
 * expect the caller to hold the lock, while logSessionEvent must be called without it.
 */
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DataFile.h"
#include "ravo/ApplicationInfo.h"
#include "ravo/LoggingPartnerSupport.h"
#include "ravo/LoggingServiceOptions.h"
#include "ravo/RavoData.h"
#include "ravo/SessionOptions.h"
#include "ravo/SharedLoggingService.h"

namespace ravo::detail {

// The state behind the library's facades, under one lock.
class ServiceCore {
public:
    static ServiceCore& instance();

    void start(const LoggingServiceOptions& options, const ApplicationInfo& application, bool partner);
    void stop();
    void flush();

    void setOptIn(bool optIn);
    bool optIn() const;
    void startOptInSettings();

    RavoResponse log(const DataIdentification& identification, const RavoData& data, const RavoOption& option);

    std::shared_ptr<SharedLoggingService> sharedService() const;
    std::shared_ptr<LoggingPartnerSupport> partnerSupport() const;
    std::string startSession(const ApplicationInfo& application, const SessionOptions& options);
    void endSession(const std::string& sessionKey);

private:
    // One open session: its key, the application given when it opened, and whether its start and
    // end are logged.
    struct Session {
        std::string key;
        ApplicationInfo application;
        bool sendStartAndEnd = false;
    };

    ServiceCore() = default;
    fl::filesystem::basic_path optInSettingsPath() const;
    void keepOptInChoice() const;
    // The text of the kept choice; nothing when none is kept.
    std::optional<std::string> keptOptInChoice() const;
    std::string newSessionKey();
    void logSessionEvent(const char* name, const Session& session);

    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    bool running_ = false;
    bool optIn_ = false;
    // True once startOptInSettings has run; from then on each setOptIn rewrites the kept choice.
    bool optInSettings_ = false;
    ApplicationInfo application_;
    LoggingServiceOptions options_;
    DataFile file_;
    // Kept in opening order; the last entry is the session whose key log writes.
    std::vector<Session> sessions_;
    std::shared_ptr<SharedLoggingService> shared_;
    std::shared_ptr<LoggingPartnerSupport> partner_;
    // Seeded once from the system's random device.
    std::mt19937_64 keyRandom_{std::random_device{}()};
};

}  // namespace ravo::detail
