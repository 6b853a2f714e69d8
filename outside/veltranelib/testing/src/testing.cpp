#include "veltranelib/testing.h"

#include "native_window_state.h"

namespace veltranelib::detail {

WindowRecord recordOf(const NativeWindow& window) {
    std::lock_guard lock(window.mutex_);
    return window.state_->data;
}

}  // namespace veltranelib::detail

namespace veltranelib::testing {

const std::size_t kKeptRecords = detail::kKeptRecords;
const std::size_t kKeptRecordBytes = detail::kKeptRecordBytes;

WindowState stateOf(const NativeWindow& window) {
    const detail::WindowRecord record = detail::recordOf(window);
    return {
        .id = record.id,
        .popUpVisible = record.popUpVisible,
        .createParam1 = record.createParam1,
        .createParam2 = record.createParam2,
        .origin = record.origin,
        .tarnelProcessID = record.tarnelProcessID,
        .isPopUp = record.isPopUp,
        .popUpURL = record.popUpURL,
        .popUpRect = record.popUpRect,
        .popUpParentID = record.popUpParentID,
        .popUpWindowsEnabled = record.popUpWindowsEnabled,
        .windowType = record.windowType,
        .windowExtra = record.windowExtra,
        .windowFlag = record.windowFlag,
        .browser = record.browser,
        .browserCreated = record.browserCreated,
        .browserClosed = record.browserClosed,
        .closeRequested = record.closeRequested,
        .beforeCloseCalled = record.beforeCloseCalled,
        .url = record.url,
        .title = record.title,
        .appliedTitle = record.appliedTitle,
        .icon = record.icon,
        .downloadPath = record.downloadPath,
        .zoomLevel = record.zoomLevel,
        .position = record.position,
        .outerPosition = record.outerPosition,
        .maximumSize = record.maximumSize,
        .minimumSize = record.minimumSize,
        .resizable = record.resizable,
        .alwaysOnTop = record.alwaysOnTop,
        .visible = record.visible,
        .stateWord = record.stateWord,
        .dragDropEnabled = record.dragDropEnabled,
        .disabled = record.disabled,
        .allWindowsActive = record.allWindowsActive,
        .modal = record.modal,
        .windowUpdatesPerformed = record.windowUpdatesPerformed,
        .broughtToFront = record.broughtToFront,
        .downloadsStopped = record.downloadsStopped,
        .executedScripts = record.executedScripts,
        .printedPaths = record.printedPaths,
    };
}

}  // namespace veltranelib::testing
