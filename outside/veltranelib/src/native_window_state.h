#pragma once

#include "veltranelib/native_window.h"
#include "veltranelib/window_record.h"

namespace veltranelib {
class PageWindow;
}

struct NativeWindow::State {
    veltranelib::detail::WindowRecord data;
    CefRefPtr<CefClient> handler;
    // The engine's window showing the page; used on the UI thread only.
    veltranelib::PageWindow* page = nullptr;
    // A pop-up's page already loads its URL when the window opens.
    bool pageLoading = false;
};
