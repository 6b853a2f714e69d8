#include "configuration.h"

#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <mutex>
#include <string_view>

#include <boost/log/attributes/constant.hpp>
#include <boost/log/attributes/current_thread_id.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "platform/private_file.h"
#include "platform/setting_report.h"
#include "platform/strict_number.h"

namespace foundation::log::detail {
namespace {

// A mask that is not digits or 0x and hex digits, or does not fit, keeps the mask it would replace; the
// setting that held it is reported.
void read_mask(std::string_view variable, std::string_view setting, std::string_view text, severity_t& mask) {
    const auto value = platform::readNumber(text, platform::NumberForm::decimalOrHex);
    if (value && *value <= std::numeric_limits<severity_t>::max()) {
        mask = static_cast<severity_t>(*value);
    } else {
        platform::reportRefusedSetting(variable, setting, "not a mask; the mask it would replace is kept");
    }
}

// Records as lines on a descriptor, each in one write, so that records of several processes sharing a
// file do not interleave.
class descriptor_backend
    : public boost::log::sinks::basic_formatted_sink_backend<char, boost::log::sinks::synchronized_feeding> {
public:
    explicit descriptor_backend(int descriptor) : descriptor_(descriptor) {}
    // A copy of this library in a shared library that is unloaded gives its file back.
    ~descriptor_backend() {
        if (descriptor_ != STDERR_FILENO) ::close(descriptor_);
    }
    descriptor_backend(const descriptor_backend&) = delete;
    descriptor_backend& operator=(const descriptor_backend&) = delete;

    void consume(const boost::log::record_view&, const string_type& text) {
        platform::writeWhole(descriptor_, text + '\n');
    }

private:
    int descriptor_;
};

// The file named by LUMBRITH_LOG_FILE, or standard error when none is named or it is refused.
int log_descriptor() {
    const char* path = std::getenv("LUMBRITH_LOG_FILE");
    if (path == nullptr || *path == '\0') return STDERR_FILENO;
    auto file = platform::openPrivateFile(path, platform::PrivateFileUse::append);
    if (file.descriptor >= 0) return file.descriptor;
    platform::reportRefusedSetting("LUMBRITH_LOG_FILE", path, file.refusal + "; logging to standard error");
    return STDERR_FILENO;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

void format_record(const boost::log::record_view& record, boost::log::formatting_ostream& out) {
    namespace logging = boost::log;
    if (auto time = logging::extract<boost::posix_time::ptime>("TimeStamp", record)) {
        out << boost::posix_time::to_iso_extended_string(*time) << ' ';
    }
    if (auto thread = logging::extract<logging::attributes::current_thread_id::value_type>("ThreadID", record)) {
        out << '[' << *thread << "] ";
    }
    out << '<' << logging::extract_or_default<std::string>("Channel", record, std::string()) << "> ";
    out << logging::extract_or_default<severity_t>("Severity", record, 0u) << ' ';
    int indent = logging::extract_or_default<int>(indent_attribute::name, record, 0);
    for (int i = 0; i < indent; ++i) out << "  ";
    out << record[logging::expressions::smessage];
}

// Each copy of this library in the process (one in every shared library that logs) has its own sink in the
// process-wide core; a sink writes the records of its copy's loggers only, so that each record is written once.
const char this_copy = 0;

bool made_by_this_copy(const boost::log::attribute_value_set& values) {
    auto copy = boost::log::extract<const void*>(copy_attribute_name, values);
    return copy && *copy == &this_copy;
}

// This copy's sink in the process-wide core, taken out again when the copy goes: a copy in a shared library that
// is unloaded would otherwise leave the core calling code that is no longer there.
class core_sink {
public:
    explicit core_sink(boost::shared_ptr<boost::log::sinks::sink> sink)
        : core_(boost::log::core::get()), sink_(std::move(sink)) {
        core_->add_sink(sink_);
    }
    ~core_sink() { core_->remove_sink(sink_); }
    core_sink(const core_sink&) = delete;
    core_sink& operator=(const core_sink&) = delete;

private:
    boost::log::core_ptr core_;
    boost::shared_ptr<boost::log::sinks::sink> sink_;
};

}  // namespace

boost::log::attribute copy_attribute() { return boost::log::attributes::constant<const void*>(&this_copy); }

severity_t configured_mask(const std::string& channel) {
    severity_t mask = 0;
    if (const char* all = std::getenv("LUMBRITH_LOG_MASK"); all != nullptr && *all != '\0') {
        read_mask("LUMBRITH_LOG_MASK", all, all, mask);
    }
    const char* list = std::getenv("LUMBRITH_LOG_CHANNELS");
    if (list == nullptr) return mask;
    std::string_view rest(list);
    while (!rest.empty()) {
        auto comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        auto equals = item.rfind('=');
        if (equals == std::string_view::npos) continue;
        if (trim(item.substr(0, equals)) == channel) {
            read_mask("LUMBRITH_LOG_CHANNELS", item, item.substr(equals + 1), mask);
        }
    }
    return mask;
}

void ensure_sink() {
    static std::once_flag once;
    std::call_once(once, [] {
        namespace logging = boost::log;
        using backend_t = descriptor_backend;
        auto backend = boost::make_shared<backend_t>(log_descriptor());
        auto sink = boost::make_shared<logging::sinks::synchronous_sink<backend_t>>(backend);
        sink->set_formatter(&format_record);
        sink->set_filter(&made_by_this_copy);
        static const core_sink inCore(sink);
    });
}

}  // namespace foundation::log::detail
