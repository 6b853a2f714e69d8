/*
 * Captures log records for tests. A record_capture owns a shared state holding a mutex, the
 * captured records and its sink. The sink's backend keeps only a weak pointer to that state, so a
 * record fed while the capture is going away is dropped rather than stored into freed state. The
 * sink is added to the process-wide core on construction and removed on destruction, with no
 * filter, so it takes every record the core passes on. keep_records_out_of_output only points
 * LUMBRITH_LOG_FILE at a per-process scratch file, which the logging sink reads once when it is
 * first installed.
 */
#include "foundation/log/testing.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions/message.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/make_shared.hpp>

namespace foundation::log::testing {

// The mutex is mutable so that the const records() can lock it; the sink is kept so that the
// destructor removes the very sink the constructor added.
struct record_capture::state {
    mutable std::mutex mutex;
    std::vector<captured_record> records;
    boost::shared_ptr<boost::log::sinks::sink> sink;
};

namespace {

class capture_backend
    : public boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding> {
public:
    explicit capture_backend(std::weak_ptr<record_capture::state> target) : target_(std::move(target)) {}

    void consume(const boost::log::record_view& record) {
        namespace logging = boost::log;
        // Gives nothing once the capture's state is gone, for example when a record is fed while
        // the sink is being removed.
        auto target = target_.lock();
        if (!target) return;
        captured_record item;
        item.channel = logging::extract_or_default<std::string>("Channel", record, std::string());
        item.severity = logging::extract_or_default<severity_t>("Severity", record, 0u);
        item.indent = logging::extract_or_default<int>(detail::indent_attribute::name, record, 0);
        // extract_or_default gives an empty string when the message is missing or is not a
        // std::string.
        item.message = logging::extract_or_default<std::string>("Message", record, std::string());
        std::lock_guard lock(target->mutex);
        target->records.push_back(std::move(item));
    }

private:
    std::weak_ptr<record_capture::state> target_;
};

}  // namespace

record_capture::record_capture() : state_(std::make_shared<state>()) {
    auto backend = boost::make_shared<capture_backend>(state_);
    state_->sink = boost::make_shared<boost::log::sinks::synchronous_sink<capture_backend>>(backend);
    boost::log::core::get()->add_sink(state_->sink);
}

record_capture::~record_capture() { boost::log::core::get()->remove_sink(state_->sink); }

std::vector<captured_record> record_capture::records() const {
    std::lock_guard lock(state_->mutex);
    return state_->records;
}

std::vector<captured_record> record_capture::records(const std::string& channel) const {
    std::vector<captured_record> result;
    // Filters a copy taken under the lock, so the lock is not held while comparing channels.
    for (auto& item : records()) {
        if (item.channel == channel) result.push_back(item);
    }
    return result;
}

void record_capture::clear() {
    std::lock_guard lock(state_->mutex);
    state_->records.clear();
}

void keep_records_out_of_output() {
    struct scratch_file {
        // A forked child inherits this object but has another process id, so only the process that
        // chose the file removes it at exit.
        pid_t owner = ::getpid();
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("lumbrith-records-" + std::to_string(::getpid()) + ".log");
        ~scratch_file() {
            if (::getpid() == owner) ::unlink(path.c_str());
        }
    };
    // Static, so the path is chosen once, by the first caller, and the file is removed when the
    // process exits normally.
    static const scratch_file file;
    ::setenv("LUMBRITH_LOG_FILE", file.path.c_str(), 1);
}

}  // namespace foundation::log::testing
