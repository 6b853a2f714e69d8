/*
 * Checks how ScriptedOnlineAdapter::getProducts turns failures from its three stages (the web
 * service call, the download and the extraction) into RepoAdapter exceptions. Each exception
 * carries a code, a title, a stage context and the thrown message. Each table row pairs a hook
 * that throws one exception type with the failure expected from it, and every row gets a fresh
 * adapter with one hook replaced. Other tests show which types each stage lets through
 * untranslated, and that the exceptions keep their texts across copy, move and assignment.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "AdapterFailure.h"
#include "ScriptedOnlineAdapter.h"
#include "install/harlowen/RepoAdapterExceptions.h"
#include "install/sovarine/DownloaderExceptions.h"
#include "install/zarrinel/BrandethClientExceptions.h"

using namespace install::harlowen;
using harlowen_test::ExpectedFailure;
using harlowen_test::ScriptedOnlineAdapter;
namespace zr = install::zarrinel;
namespace sv = install::sovarine;

namespace {

// Each stage puts one fixed context on its exceptions, whatever was thrown.
const std::string kServiceContext = "BrandethClient call in Product Repository Adapter";
const std::string kDownloadContext = "Download brandeth.zip in Product Repository Adapter";
const std::string kExtractContext = "Extraction of brandeth.zip in Product Repository Adapter";

// The name labels failures through SCOPED_TRACE, and raise throws the exception under test. The
// expected failure lists the code, title, context and thrown message, in that order.
struct Row {
    std::string name;
    std::function<void()> raise;
    ExpectedFailure expected;
};

// The message is captured by value, so the thrower stays valid after the argument is gone. E needs
// a constructor taking a std::string.
template <class E>
std::function<void()> raising(std::string message) {
    return [message] { throw E(message); };
}

// The lambda captures row by reference, and row outlives the adapter. Every row's raise throws, so
// cannedResponse only satisfies the hook's return type. A failed call must leave the adapter
// without products.
void runServiceRow(const Row& row) {
    SCOPED_TRACE(row.name);
    ScriptedOnlineAdapter adapter;
    adapter.service = [&](const auto&) -> zr::BrandethInstallDataResponse {
        row.raise();
        return ScriptedOnlineAdapter::cannedResponse();
    };
    harlowen_test::expectAdapterFailure<RepoAdapterWebServiceException>([&] { adapter.getProducts(); }, row.expected);
    EXPECT_FALSE(adapter.hasProducts());
}

TEST(StageTranslation, WebServiceFailuresInHandlerOrder) {
    // The service exception carries two texts: its second, "Unknown release", becomes the title,
    // and its first becomes the detail. Every other row has a fixed title per type.
    const std::vector<Row> rows{
        {"invalid", raising<zr::BrandethClientInvalidArgumentException>("bad release"),
         {"1800", "BrandethClient Invalid Argument", kServiceContext, "bad release"}},
        {"not initialised", raising<zr::BrandethClientMicroservicesNotInitialized>("no address"),
         {"1801", "BrandethClient Microservice not initialized", kServiceContext, "no address"}},
        {"cancelled", raising<zr::BrandethClientHttpRequestCancelledException>("stopped"),
         {"1802", "BrandethClient Http Request Cancelled", kServiceContext, "stopped"}},
        {"timeout", raising<zr::BrandethClientHttpRequestTimeoutException>("slow"),
         {"1803", "BrandethClient Http Request Timeout", kServiceContext, "slow"}},
        {"proxy", raising<zr::BrandethClientProxyAuthenticationRequiredException>("407"),
         {"1811", "BrandethClient Http Request Requires Proxy Authentication", kServiceContext, "407"}},
        {"service", [] { throw zr::BrandethClientServiceExcpetion("answered 500: Unknown release", "Unknown release"); },
         {"1804", "Unknown release", kServiceContext, "answered 500: Unknown release"}},
        {"client core", raising<zr::BrandethClientException>("connection refused"),
         {"1805", "BrandethClient WebServiceClientCore Exception", kServiceContext, "connection refused"}},
    };
    for (const auto& row : rows) runServiceRow(row);
}

TEST(StageTranslation, WebServiceStagePassesOtherTypesThrough) {
    ScriptedOnlineAdapter adapter;
    // Here a std::runtime_error passes untranslated, whereas the download stage turns the same
    // type into 1808.
    adapter.service = [](const auto&) -> zr::BrandethInstallDataResponse { throw std::runtime_error("other"); };
    // RepoAdapterException is caught first, so a translated exception fails the test even if it
    // derives from std::runtime_error.
    try {
        adapter.getProducts();
        FAIL() << "no exception";
    } catch (const RepoAdapterException&) {
        FAIL() << "translated";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "other");
    }
}

TEST(StageTranslation, DownloadFailuresInHandlerOrder) {
    // A cancelled download shares code 1808 and the generic title with any other
    // std::runtime_error.
    const std::vector<Row> rows{
        {"timeout", raising<sv::DownloaderHttpRequestTimeoutException>("stalled"),
         {"1806", "Downloader Http Request Timeout", kDownloadContext, "stalled"}},
        {"failed", raising<sv::DownloaderHttpRequestFailedException>("HTTP 404"),
         {"1807", "Downloader Http Request Timeout", kDownloadContext, "HTTP 404"}},
        {"cancelled", raising<sv::DownloadCancelledException>("cancelled"),
         {"1808", "Repo Adapter Generic Error", kDownloadContext, "cancelled"}},
        {"generic", raising<std::runtime_error>("disk full"),
         {"1808", "Repo Adapter Generic Error", kDownloadContext, "disk full"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedOnlineAdapter adapter;
        adapter.download = [&](const auto&, const auto&) { row.raise(); };
        harlowen_test::expectAdapterFailure<RepoAdapterBrandethDownloadException>([&] { adapter.getProducts(); },
                                                                                  row.expected);
        // cleanUp runs on each adapter before the next row makes its own.
        adapter.cleanUp();
    }
}

TEST(StageTranslation, ExtractionFailuresInHandlerOrder) {
    // std::invalid_argument takes 1809, and any other std::runtime_error, such as "damaged", takes
    // 1810.
    const std::vector<Row> rows{
        {"invalid", raising<std::invalid_argument>("not a file"),
         {"1809", "Extract invalid arguments", kExtractContext, "not a file"}},
        {"generic", raising<std::runtime_error>("damaged"),
         {"1810", "Repo Adapter Generic Error", kExtractContext, "damaged"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedOnlineAdapter adapter;
        adapter.extract = [&](const auto&, const auto&) { row.raise(); };
        harlowen_test::expectAdapterFailure<RepoAdapterBrandethExtractException>([&] { adapter.getProducts(); },
                                                                                 row.expected);
        adapter.cleanUp();
    }
}

TEST(StageTranslation, LaterStagesPassLogicErrorsThrough) {
    ScriptedOnlineAdapter downloading;
    downloading.download = [](const auto&, const auto&) { throw std::logic_error("download bug"); };
    EXPECT_THROW(downloading.getProducts(), std::logic_error);
    downloading.cleanUp();

    ScriptedOnlineAdapter extracting;
    // std::domain_error is a std::logic_error but not a std::invalid_argument, so extraction
    // passes it through as thrown.
    extracting.extract = [](const auto&, const auto&) { throw std::domain_error("extract bug"); };
    try {
        extracting.getProducts();
        FAIL() << "no exception";
    } catch (const RepoAdapterException&) {
        FAIL() << "translated";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "extract bug");
    }
    extracting.cleanUp();
}

// The constructor takes the detail before the context, while the expected failure lists the
// context first. Passing on assigned shows that the copy, the move and the assignment over a
// one-text exception each carry all four texts.
TEST(StageTranslation, ExceptionsCopyAndMoveAllFourTexts) {
    const RepoAdapterBrandethExtractException original("1810", "title", "detail", "context");
    RepoAdapterBrandethExtractException copy = original;
    RepoAdapterBrandethExtractException moved(std::move(copy));
    RepoAdapterBrandethExtractException assigned("x");
    assigned = moved;
    harlowen_test::checkInstallerException(assigned, {"1810", "title", "context", "detail"});
    // The one-text constructor sets what() and leaves the code empty.
    const RepoAdapterWebServiceException single("only a message");
    EXPECT_STREQ(single.what(), "only a message");
    EXPECT_EQ(single.getCode(), "");
}

}  // namespace
