// The tray icon as the shell's notification-area icon. A hidden window of
// our own, made on the UI thread, receives the icon's mouse messages and
// the menu's commands through the thread's message loop (Tk's own); the
// clicks are kept and handed over through `wake` and `pump`, so the
// callbacks run from the owner's event loop and never inside a window
// procedure. When Explorer starts again, the icon is put back.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

#include "platform/tray.h"
#include "platform/windows/win_util.h"

namespace platform {

namespace {

constexpr UINT TRAY_MESSAGE = WM_APP + 17;
constexpr UINT ICON_ID = 1;
constexpr UINT FIRST_COMMAND = 100;
constexpr const wchar_t* WINDOW_CLASS = L"QrnTrayWindow";

LRESULT CALLBACK tray_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

}  // namespace

struct TrayIcon::Impl {
    TrayLook look;
    std::vector<TrayItem> items;
    std::function<void()> on_activate;
    std::function<void()> wake;

    HWND window = nullptr;
    HICON icon = nullptr;
    bool own_icon = false;
    bool shown = false;
    UINT taskbar_created = 0;
    std::vector<std::function<void()>> clicked;

    NOTIFYICONDATAW data(UINT flags) const {
        NOTIFYICONDATAW d{};
        d.cbSize = sizeof d;
        d.hWnd = window;
        d.uID = ICON_ID;
        d.uFlags = flags;
        d.uCallbackMessage = TRAY_MESSAGE;
        d.hIcon = icon;
        // The tip is one text: the name, and the state under it.
        std::wstring tip = win::wide(look.title + "\n" + look.tooltip);
        // The shell shows at most this many characters.
        wcsncpy(d.szTip, tip.c_str(), sizeof d.szTip / sizeof d.szTip[0] - 1);
        return d;
    }
    void add() {
        NOTIFYICONDATAW d = data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        shown = Shell_NotifyIconW(NIM_ADD, &d);
    }
    void click(std::function<void()> fn) {
        if (!fn) return;
        clicked.push_back(std::move(fn));
        if (wake) wake();
    }
    void show_menu() {
        HMENU menu = CreatePopupMenu();
        if (!menu) return;
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::wstring label = win::wide(items[i].label);
            AppendMenuW(menu, MF_STRING | MFT_RIGHTORDER | MFT_RIGHTJUSTIFY,
                        FIRST_COMMAND + i, label.c_str());
        }
        POINT at{};
        GetCursorPos(&at);
        // Without the foreground the menu would not close when the user
        // clicks elsewhere.
        SetForegroundWindow(window);
        const UINT cmd = TrackPopupMenu(
            menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_RIGHTALIGN | TPM_LAYOUTRTL, at.x, at.y, 0,
            window, nullptr);
        PostMessageW(window, WM_NULL, 0, 0);
        DestroyMenu(menu);
        if (cmd >= FIRST_COMMAND && cmd < FIRST_COMMAND + items.size())
            click(items[cmd - FIRST_COMMAND].on_click);
    }
    LRESULT message(UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == TRAY_MESSAGE) {
            switch (LOWORD(lp)) {
                case WM_LBUTTONDBLCLK:
                    click(on_activate);
                    break;
                case WM_RBUTTONUP:
                case WM_CONTEXTMENU:
                    show_menu();
                    break;
                default:
                    break;
            }
            return 0;
        }
        if (taskbar_created && msg == taskbar_created) {
            add();
            return 0;
        }
        return DefWindowProcW(window, msg, wp, lp);
    }
};

namespace {

LRESULT CALLBACK tray_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* impl = reinterpret_cast<TrayIcon::Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (impl && impl->window == hwnd) return impl->message(msg, wp, lp);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HICON load_icon(const std::filesystem::path& file, bool& own) {
    const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    // The program's own icon first: every program carries it.
    if (HICON h = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), L"APP", IMAGE_ICON, cx, cy, 0))) {
        own = true;
        return h;
    }
    if (HICON h = static_cast<HICON>(
            LoadImageW(nullptr, file.wstring().c_str(), IMAGE_ICON, cx, cy, LR_LOADFROMFILE))) {
        own = true;
        return h;
    }
    own = false;
    return LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
}

}  // namespace

TrayIcon::TrayIcon(TrayLook look, std::vector<TrayItem> items, std::function<void()> on_activate,
                   std::function<void()> wake)
    : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.look = std::move(look);
    s.items = std::move(items);
    s.on_activate = std::move(on_activate);
    s.wake = std::move(wake);

    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = tray_proc;
    wc.hInstance = inst;
    wc.lpszClassName = WINDOW_CLASS;
    RegisterClassExW(&wc);  // fails harmlessly when a second icon registers it again
    // A hidden top-level window rather than a message-only one: only
    // top-level windows hear that Explorer started again.
    s.window = CreateWindowExW(0, WINDOW_CLASS, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst,
                               &s);
    if (!s.window) return;
    s.taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    s.icon = load_icon(s.look.icon, s.own_icon);
    s.add();
}

TrayIcon::~TrayIcon() {
    Impl& s = *impl_;
    if (s.shown) {
        NOTIFYICONDATAW d = s.data(0);
        Shell_NotifyIconW(NIM_DELETE, &d);
    }
    if (s.window) DestroyWindow(s.window);
    if (s.icon && s.own_icon) DestroyIcon(s.icon);
}

bool TrayIcon::available() const { return impl_->shown; }

void TrayIcon::pump() {
    // The clicks run from a copy: one of them may end this icon.
    auto clicked = std::move(impl_->clicked);
    impl_->clicked.clear();
    for (auto& fn : clicked) fn();
}

void TrayIcon::set_tooltip(std::string_view text) {
    Impl& s = *impl_;
    s.look.tooltip = std::string(text);
    if (!s.shown) return;
    NOTIFYICONDATAW d = s.data(NIF_TIP);
    Shell_NotifyIconW(NIM_MODIFY, &d);
}

void TrayIcon::set_label(std::size_t item, std::string_view label) {
    // The menu is made anew each time it opens.
    if (item < impl_->items.size()) impl_->items[item].label = std::string(label);
}

}  // namespace platform
