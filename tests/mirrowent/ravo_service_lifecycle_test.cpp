// Start and stop of the process-wide usage-data service, and what they hand to the logging library.
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ravo/LoggingService.h"
#include "ravo/testing.h"
#include "test_support.h"
#include "usage_data/RavoLogging.h"

namespace {

using namespace mirrowent_test;
using ravo::RavoService;
using namespace std::chrono_literals;

// The first successful start uses up the process's only start. After stop, a second object with
// another name is refused too, so the refusal is not kept per object, and the journal shows a
// single library start.
TEST(RavoServiceLifecycle, StartsOnceAndRefusesEveryLaterStart) {
    inFreshProcess([] {
        RavoService service = namedService();
        ASSERT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
        EXPECT_TRUE(ravo::isEnabled());
        // The capture is made after the first start, so it holds records only from the refused
        // second start onward.
        foundation::log::testing::record_capture capture;
        EXPECT_EQ(service.start(), RavoService::STS_SERVICE_CANNOT_BE_RESTARTED);
        EXPECT_TRUE(logged(capture, "Standalone RAVO service cannot be restarted."));
        service.stop(1s);
        EXPECT_EQ(namedService("Other").start(), RavoService::STS_SERVICE_CANNOT_BE_RESTARTED);
        EXPECT_FALSE(ravo::isEnabled());
        EXPECT_EQ(ravo::testing::journal().startCalls, 1);
    });
}

// A default-constructed service has no application name. Start refuses before reaching the
// library, as startCalls stays 0. Because that start never counted, the same object may start once
// a name is set.
TEST(RavoServiceLifecycle, UnknownApplicationNameLeavesTheServiceNeverStarted) {
    inFreshProcess([] {
        RavoService service;
        foundation::log::testing::record_capture capture;
        EXPECT_EQ(service.start(), RavoService::STS_SERVICE_APP_NAME_UNKNOWN);
        EXPECT_TRUE(logged(capture, "applicatioName is unknown."));
        EXPECT_EQ(ravo::testing::journal().startCalls, 0);
        service.setApplicationName("Atlas");
        EXPECT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
    });
}

TEST(RavoServiceLifecycle, EnvironmentNameReplacesTheConfiguredOne) {
    inFreshProcess([] {
        // Set inside the forked child only. Every other test forks from a parent where the loader
        // unset this variable, so none of them sees it.
        setenv("ZQ_RAVO_APP_NAME", "FromEnvironment", 1);
        RavoService service = namedService("Configured");
        ASSERT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
        // The environment's name wins twice: in the getter, and in what the library's start
        // receives.
        EXPECT_EQ(service.getApplicationName(), "FromEnvironment");
        EXPECT_EQ(ravo::testing::journal().lastStart->application.name, "FromEnvironment");
    });
}

TEST(RavoServiceLifecycle, HandsTheSettingsToTheLoggingLibrary) {
    inFreshProcess([] {
        RavoService service = namedService();
        service.setPersistencePath(u"/tmp/items.jsonl");
        service.setSchemaSearchPath({u"/schemas"});
        service.setProxyHost("proxy.example");
        service.setProxyPort(3128);
        service.setProxyPassword("secret");
        // Of the three values, only the 60 is checked below, as timeLimitSeconds.
        service.setRetryStrategyInfo({7, 2, 60});
        service.setRequestTimeout(11s);
        service.setApiKey("key-1");
        service.setSessionKey("given-session");
        ASSERT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);

        // journal() is copied into a local, so the options reference below points into that copy
        // and stays valid for the rest of the lambda.
        auto journal = ravo::testing::journal();
        const auto& options = journal.lastStart->options;
        EXPECT_EQ(options.persistencePath, fl::filesystem::basic_path(u"/tmp/items.jsonl"));
        EXPECT_EQ(options.schemaSearchPath, std::vector<fl::filesystem::basic_path>{u"/schemas"});
        ASSERT_TRUE(options.proxyInfo);
        EXPECT_EQ(options.proxyInfo->host, "proxy.example");
        EXPECT_EQ(options.proxyInfo->port, 3128);
        EXPECT_EQ(options.proxyInfo->password, "secret");
        ASSERT_TRUE(options.retryStrategyInfo);
        EXPECT_EQ(options.retryStrategyInfo->timeLimitSeconds, 60);
        EXPECT_EQ(options.requestTimeout, 11s);
        // The API key reaches the session options, not the start options.
        EXPECT_EQ(journal.lastSessionOptions->apiKey, "key-1");
        EXPECT_EQ(service.getSessionKey(), "given-session");
    });
    // A second child starts with a fresh process-wide service. It sets a port but no host, which
    // should yield no proxy, no retry strategy and a generated session key.
    inFreshProcess([] {
        RavoService service = namedService();
        service.setProxyPort(8080);
        ASSERT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
        auto journal = ravo::testing::journal();
        const auto& options = journal.lastStart->options;
        EXPECT_FALSE(options.proxyInfo) << "a port alone names no proxy";
        EXPECT_FALSE(options.retryStrategyInfo);
        EXPECT_EQ(service.getSessionKey().size(), 32u) << "a session key is made when none was given";
    });
}

// ravoMessages keeps only severity-1 records of the sa_ravo channel, so these indexes count just
// those lines; indexes 2, 3, 5 and 7 are left unchecked.
TEST(RavoServiceLifecycle, LogsTheSettingsButNeverThePassword) {
    inFreshProcess([] {
        foundation::log::testing::record_capture capture;
        RavoService service = namedService();
        service.setApplicationVersion("4.2");
        service.setProxyPort(3128);
        service.setProxyPassword("pa55-word");
        ASSERT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
        auto messages = ravoMessages(capture);
        ASSERT_GE(messages.size(), 10u);
        EXPECT_EQ(messages[0], "Standalone start is called with:");
        EXPECT_EQ(messages[1], " applicationName: Atlas applicationVersion: 4.2");
        EXPECT_EQ(messages[4], " runConfigService: 0");
        EXPECT_EQ(messages[6], " proxyPort: 3128");
        EXPECT_EQ(messages[8], " proxyPassword: --supplied--");
        EXPECT_EQ(messages[9], "Starting LoggingService");
        // This scans every captured record, of any channel and severity, for the password text.
        for (const auto& record : capture.records()) EXPECT_EQ(record.message.find("pa55-word"), std::string::npos);
    });
}

// Before any start, stop only writes its two log lines and returns 0, with no library stop call.
// After a start, it passes the wait time and the session key to the library.
TEST(RavoServiceLifecycle, StopOnlyLogsUnlessTheServiceRuns) {
    inFreshProcess([] {
        RavoService service = namedService();
        foundation::log::testing::record_capture capture;
        EXPECT_EQ(service.stop(2s), 0);
        EXPECT_EQ(ravoMessages(capture),
                  (std::vector<std::string>{"Standalone stop is called.", "waitTime to stop (in seconds): 2"}));
        EXPECT_EQ(ravo::testing::journal().stopCalls, 0);

        ASSERT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
        EXPECT_EQ(service.stop(7s), 0);
        auto journal = ravo::testing::journal();
        EXPECT_EQ(journal.stopCalls, 1);
        EXPECT_EQ(journal.lastStopWait, 7s);
        // The session ended is the one that start opened or generated.
        EXPECT_EQ(journal.lastEndedSession, service.getSessionKey());
        EXPECT_FALSE(ravo::isEnabled());
    });
}

// The bystander never starts, yet its destructor stops the service that another object started. It
// uses a 4-second wait and ends the running session.
TEST(RavoServiceLifecycle, DestroyingAnyObjectStopsTheRunningService) {
    inFreshProcess([] {
        RavoService service = namedService();
        auto bystander = std::make_unique<RavoService>();
        ASSERT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
        bystander.reset();
        EXPECT_FALSE(ravo::isEnabled());
        auto journal = ravo::testing::journal();
        EXPECT_EQ(journal.lastStopWait, 4s);
        // The session that start opened is ended, not the bystander's empty one.
        EXPECT_EQ(journal.lastEndedSession, service.getSessionKey());
    });
}

// Before start, the opt-in stays on the object and does not reach the library. After start, both
// sides read the same setting, whichever one writes it. Without enableSettingsDrivenOptIn, the
// opt-in service is never started.
TEST(RavoServiceLifecycle, OptInBeforeAndAfterStart) {
    inFreshProcess([] {
        auto& library = ravo::LoggingService::getService();
        RavoService service = namedService();
        service.setOptIn(true);
        EXPECT_TRUE(service.getOptIn());
        EXPECT_FALSE(library.getOptIn());
        ASSERT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
        EXPECT_TRUE(library.getOptIn());
        service.setOptIn(false);
        EXPECT_FALSE(library.getOptIn());
        library.setOptIn(true);
        EXPECT_TRUE(service.getOptIn());
        EXPECT_EQ(ravo::testing::journal().optInServiceStarts, 0);
    });
    inFreshProcess([] {
        TempFolder folder;
        // The stored choice lives beside the data file, under its name plus ".optin".
        std::ofstream(folder.path() / "items.jsonl.optin") << "1\n";
        RavoService service = namedService();
        service.setPersistencePath(toPath(folder.path() / "items.jsonl"));
        service.enableSettingsDrivenOptIn();
        foundation::log::testing::record_capture capture;
        ASSERT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
        EXPECT_TRUE(logged(capture, "Starting OptInService"));
        EXPECT_TRUE(service.getOptIn()) << "the kept choice applies";
    });
}

// A start that throws leaves the service disabled and does not use up the one allowed start. This
// holds both when the library refuses the path and when the failure comes after the library has
// already started.
TEST(RavoServiceLifecycle, FailedStartsPropagateAndAllowALaterStart) {
    inFreshProcess([] {
        TempFolder folder;
        RavoService service = namedService();
        service.setPersistencePath(toPath(folder.path()));
        EXPECT_THROW(service.start(), std::runtime_error) << "a folder cannot take the data file";
        EXPECT_FALSE(ravo::isEnabled());
        service.setPersistencePath(toPath(folder.path() / "items.jsonl"));
        EXPECT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
    });
    inFreshProcess([] {
        TempFolder folder;
        auto settings = folder.path() / "items.jsonl.optin";
        std::ofstream(settings) << "garbled\n";
        RavoService service = namedService();
        service.setPersistencePath(toPath(folder.path() / "items.jsonl"));
        service.enableSettingsDrivenOptIn();
        EXPECT_THROW(service.start(), std::runtime_error) << "thrown after the library had started";
        EXPECT_FALSE(ravo::isEnabled());
        // The default ofstream mode truncates, so the garbled line is replaced rather than
        // appended to.
        std::ofstream(settings) << "0\n";
        EXPECT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
    });
}

// A write failure during stop is caught inside the service. Stop logs it, still returns 0, and
// leaves the service stopped for good.
TEST(RavoServiceLifecycle, StopSwallowsLibraryFailuresAndStillStops) {
    inFreshProcess([] {
        TempFolder folder;
        {
            RavoService service = namedService();
            service.setPersistencePath(toPath(folder.path() / "items.jsonl"));
            service.setOptIn(true);
            ASSERT_EQ(service.start(), RavoService::STS_SERVICE_SUCCESS);
            {
                // The limit lasts only for this scope. It is lifted again before stop, yet stop
                // still reports the one item that failed.
                NoFileGrowth full;
                EXPECT_EQ(ravo::logRavoData({"click", "1"}, {}, {}).status, ravo::STS_RAVO_WRITE_FAILED);
            }

            foundation::log::testing::record_capture capture;
            EXPECT_EQ(service.stop(0s), 0);
            EXPECT_TRUE(logged(capture, "Unknown exception during RavoService::stop()"));
            // Severity 16 carries the exception's detail, and exactly one such record is expected.
            auto details = ravoMessages(capture, 16);
            ASSERT_EQ(details.size(), 1u);
            // rfind with position 0 succeeds only at the start, so this is a starts-with check.
            EXPECT_EQ(details[0].rfind("Exception caught: ", 0), 0u);
            EXPECT_NE(details[0].find("1 usage-data items could not be written"), std::string::npos);

            // The library did stop: so does the service, whatever the stop reported.
            EXPECT_FALSE(ravo::isEnabled());
            EXPECT_EQ(ravo::logRavoData({"click", "1"}, {}, {}).status, ravo::STS_RAVO_NOT_ENABLED);
            EXPECT_EQ(service.start(), RavoService::STS_SERVICE_CANNOT_BE_RESTARTED);
        }
        // By this line the destructor has run, and the library still shows one stop, so the
        // destructor made no second stop call.
        EXPECT_EQ(ravo::testing::journal().stopCalls, 1) << "the destructor stopped again";
    });
}

}  // namespace
