/*
 * Implements the test overrides as scoped guards: each constructor swaps its value in through a
 * detail exchange function and keeps the previous one, which the destructor swaps back, so nested
 * overrides unwind in reverse order. StandardErrorCapture points descriptor 2 at an anonymous
 * memory file and restores a duplicate of the original on destruction.
 */
#include "platform/testing.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "idle_cores.h"
#include "process_arguments.h"

namespace platform::testing {

ProcessArgumentsOverride::ProcessArgumentsOverride(std::vector<std::string> arguments)
    : previous_(detail::exchangeArgumentsOverride(std::move(arguments))) {}

ProcessArgumentsOverride::~ProcessArgumentsOverride() { detail::exchangeArgumentsOverride(std::move(previous_)); }

IdleCoresOverride::IdleCoresOverride(bool idleCore) : previous_(detail::exchangeIdleCoresOverride(idleCore)) {}

IdleCoresOverride::~IdleCoresOverride() { detail::exchangeIdleCoresOverride(previous_); }

StandardErrorCapture::StandardErrorCapture()
    : capture_(::memfd_create("standard-error", MFD_CLOEXEC)), saved_(::dup(STDERR_FILENO)) {
    // stdio's buffer is flushed before each switch so text written earlier reaches the old target.
    std::fflush(stderr);
    ::dup2(capture_, STDERR_FILENO);
}

StandardErrorCapture::~StandardErrorCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::close(capture_);
}

std::string StandardErrorCapture::text() const {
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        // pread reads from an explicit offset without moving the file offset that the redirected
        // writers share and keep advancing.
        const ssize_t length = ::pread(capture_, buffer, sizeof buffer, at);
        if (length <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(length));
        at += length;
    }
}

}  // namespace platform::testing
