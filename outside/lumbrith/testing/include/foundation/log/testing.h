#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/log/diagnostic_logger.h"

namespace foundation::log::testing {

struct captured_record {
    std::string channel;
    severity_t severity = 0;
    int indent = 0;
    std::string message;
};

// Collects every record pushed to the core while it lives.
class record_capture {
public:
    record_capture();
    ~record_capture();
    record_capture(const record_capture&) = delete;
    record_capture& operator=(const record_capture&) = delete;

    std::vector<captured_record> records() const;
    // Records of one channel only.
    std::vector<captured_record> records(const std::string& channel) const;
    void clear();

    struct state;

private:
    std::shared_ptr<state> state_;
};

// Sends the records of this process (and of processes it forks) to a file of its own in the temporary
// folder, so that they stay out of the test output; the process that chose the file removes it at exit.
// Call before the first logger is made.
void keep_records_out_of_output();

}  // namespace foundation::log::testing
