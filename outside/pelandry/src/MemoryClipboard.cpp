/*
 * Keeps a process-wide in-memory clipboard, with one data set for the clipboard mode and one for
 * the selection mode, all under one mutex. replace and edit change a mode's data under the lock
 * and announce the change only after releasing it. Reads, type listing and action lookups go
 * through contents, which throws for any other mode. setFailingCalls makes reads, type listing and
 * replace throw, while edit and action never fail; reset empties both modes and clears the
 * failures.
 */
#include "MemoryClipboard.h"

#include <stdexcept>

#include "ChangeAnnouncer.h"
#include "pf/clipboard/FailingCall.h"

namespace pf::clipboard::detail {

MemoryClipboard& MemoryClipboard::instance() {
    static MemoryClipboard clipboard;
    return clipboard;
}

MemoryClipboard::MemoryClipboard() {
    // Both modes get their data up front, so contents never dereferences a null pointer.
    for (auto& data : modes_) data = std::make_unique<PFClipboardData>();
}

PFClipboardData& MemoryClipboard::contents(PFClipboardMode mode) {
    if (mode != PFClipboardModeClipboard && mode != PFClipboardModeSelection) {
        throw std::invalid_argument("unknown clipboard mode");
    }
    return *modes_[mode];
}

void MemoryClipboard::failIf(unsigned call) const {
    if ((failingCalls_ & call) != 0) throw std::runtime_error("the platform clipboard is not available");
}

void MemoryClipboard::replace(std::unique_ptr<PFClipboardData> data, PFClipboardMode mode) {
    // A null argument clears the mode instead of failing.
    if (!data) data = std::make_unique<PFClipboardData>();
    {
        std::lock_guard lock(mutex_);
        // A failing write throws before the contents change and before any announcement.
        failIf(failWrite);
        contents(mode) = std::move(*data);
    }
    // Announced after the lock is released, so that a listener can read the clipboard back without
    // waiting on it.
    ChangeAnnouncer::instance().announce(mode);
}

void MemoryClipboard::edit(PFClipboardMode mode, const std::function<void(PFClipboardData&)>& change) {
    {
        std::lock_guard lock(mutex_);
        // Not subject to failWrite: edits go through even when writes are set to fail.
        change(contents(mode));
    }
    ChangeAnnouncer::instance().announce(mode);
}

PFClipboardContent MemoryClipboard::read(const std::u16string& mimeType, PFClipboardMode mode) {
    std::lock_guard lock(mutex_);
    failIf(failRead);
    return contents(mode).content(mimeType);
}

std::vector<std::u16string> MemoryClipboard::mimeTypes(PFClipboardMode mode) {
    std::lock_guard lock(mutex_);
    failIf(failListTypes);
    return contents(mode).mimeTypes();
}

PFClipboardAction MemoryClipboard::action(PFClipboardMode mode) {
    std::lock_guard lock(mutex_);
    return contents(mode).clipboardAction();
}

void MemoryClipboard::setFailingCalls(unsigned mask) {
    std::lock_guard lock(mutex_);
    failingCalls_ = mask;
}

void MemoryClipboard::reset() {
    std::lock_guard lock(mutex_);
    // Each mode's data object is kept and emptied in place.
    for (auto& data : modes_) *data = PFClipboardData();
    failingCalls_ = 0;
}

}  // namespace pf::clipboard::detail
