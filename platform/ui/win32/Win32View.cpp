/*
 * Turns the core's calls into Win32 windows and common controls, and reports their input back to
 * the core. Each component is an Entry in m_entries under a 64-bit key packed from its window and
 * component ids. m_byHwnd maps native handles back to that key, m_windows holds top-level windows
 * and m_pictures the picture boxes under the same key. Places are kept in form units and turned
 * into device pixels through m_scale, and a DPI change re-places every control of that window and
 * gives it its font again. dispatch passes every message through keyTakenFirst and reportKey
 * before translating and dispatching it, and view() gives window procedures the one live instance.
 */
#include "platform/ui/win32/Win32View.h"

#include "platform/text/win32/WideText.h"
#include "platform/ui/win32/KeyCodes.h"
#include "platform/ui/win32/PictureBox.h"

#include <commctrl.h>
#include <commdlg.h>
#include <uxtheme.h>

#include <algorithm>
#include <vector>

namespace ui::win32 {
namespace {

// Set by the constructor. The destructor clears it only while it still points at that instance, so
// destroying an older view leaves a newer one installed.
Win32View* g_view = nullptr;

// A caption and system menu but no sizing border or minimize and maximize boxes. WS_CLIPCHILDREN
// keeps the window's background fill from painting over its controls.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// WS_CLIPSIBLINGS keeps overlapping controls, stacked by raise and stackUnder, from painting into
// each other.
constexpr DWORD kChildStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// Room below a drop-down combo box for its opened list.
constexpr int kDropDownHeight = 240;

// A button's caption is shown as it stands: "&" marks no mnemonic.
std::wstring buttonText(std::string_view text, bool ownerDrawn)
{
    std::wstring wide = text::toWide(text);
    // An owner-drawn button paints its caption itself, so its text is kept unchanged.
    if (ownerDrawn)
        return wide;
    std::wstring escaped;
    // Each "&" is doubled, so "R&B" becomes "R&&B", which the button shows as "R&B" with nothing
    // underlined.
    for (wchar_t c : wide) {
        escaped += c;
        if (c == L'&')
            escaped += L'&';
    }
    return escaped;
}

// "description\0*.a;*.b\0...\0\0", the form the file dialog takes.
std::wstring filterText(const std::vector<FileFilter>& filters)
{
    std::wstring out;
    for (const FileFilter& f : filters) {
        out += text::toWide(f.description);
        // Appending L'\0' stores a real character in the wstring, so the separators survive.
        // {"Pictures", {"*.bmp", "*.jpg"}} gives "Pictures\0*.bmp;*.jpg\0", and the final null
        // below closes the list.
        out += L'\0';
        for (size_t i = 0; i < f.patterns.size(); ++i) {
            if (i)
                out += L';';
            out += text::toWide(f.patterns[i]);
        }
        out += L'\0';
    }
    // With no filters the string is a single null, but openFileDialog then passes no filter at
    // all.
    out += L'\0';
    return out;
}

// The pixel height of the font's character cell, measured on a screen DC.
int listHeight(HFONT font)
{
    HDC dc = GetDC(nullptr);
    // The font must be selected into the DC, or the DC's default font would be measured instead.
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmHeight;
}

} // namespace

Win32View* view() { return g_view; }

Win32View::Win32View(HINSTANCE instance)
    : m_instance(instance)
{
    g_view = this;
}

Win32View::~Win32View()
{
    if (g_view == this)
        g_view = nullptr;
}

// Window id in the high 32 bits, component id in the low. Casting through uint32_t keeps a
// negative component from sign-extending into the window half. Window 2, component 5 gives
// 0x0000000200000005.
uint64_t Win32View::key(ComponentRef ref) { return uint64_t(uint32_t(ref.window)) << 32 | uint32_t(ref.component); }

Entry* Win32View::entryOf(ComponentRef ref)
{
    const auto it = m_entries.find(key(ref));
    return it == m_entries.end() ? nullptr : &it->second;
}

Entry* Win32View::entryOf(HWND hwnd)
{
    const auto it = m_byHwnd.find(hwnd);
    // The key is unpacked and looked up again, so a handle whose entry was erased yields null. A
    // combo box's list handle maps to the combo box's key and so yields the combo box's entry.
    return it == m_byHwnd.end() ? nullptr : entryOf(ComponentRef{int32_t(it->second >> 32), int32_t(it->second)});
}

Entry* Win32View::nearestEntry(HWND hwnd)
{
    // Climbs the parent chain until a registered window is found. A message to an unregistered
    // inner window therefore lands on the control or top-level window holding it.
    for (; hwnd; hwnd = GetParent(hwnd))
        if (Entry* e = entryOf(hwnd))
            return e;
    return nullptr;
}

PictureBox* Win32View::pictureOf(HWND hwnd)
{
    const auto it = m_byHwnd.find(hwnd);
    if (it == m_byHwnd.end())
        return nullptr;
    // Picture boxes are kept apart from m_entries, under the same packed key.
    const auto p = m_pictures.find(it->second);
    return p == m_pictures.end() ? nullptr : p->second.get();
}

void Win32View::hideWindow(HWND hwnd)
{
    ShowWindow(hwnd, SW_HIDE);
    // Hidden windows are not destroyed. The loop is asked to end only when no window in m_windows
    // is still visible.
    for (const auto& [id, window] : m_windows)
        if (IsWindowVisible(window))
            return;
    PostQuitMessage(0);
}

bool Win32View::keyTakenFirst(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    Entry* focused = nearestEntry(msg.hwnd);
    // Only presses are offered to the core. Releases always go on to reportKey.
    return focused && input::keyTaken(focused->ref, virtualKeyFor(msg.wParam), modifierState());
}

// Key messages go to whichever of the window's controls has the focus, so they are taken here, before
// that control sees them; the core decides what the window's handlers hear.
void Win32View::reportKey(const MSG& msg)
{
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    // Messages other than the four key messages, and keys aimed at a window outside the view, are
    // left unreported.
    if (!down && msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP)
        return;
    const Entry* at = nearestEntry(msg.hwnd);
    if (!at)
        return;
    // Bit 30: the key was down already, an automatic repeat (also the first message of a key held
    // since before the window had the focus).
    if (!down)
        input::windowKeyUp(at->ref.window, virtualKeyFor(msg.wParam), modifierState());
    else if (!(msg.lParam & (1 << 30)))
        input::windowKeyDown(at->ref.window, virtualKeyFor(msg.wParam), modifierState());
}

void Win32View::createWindow(const WindowDesc& desc, const picture::Frame* icon)
{
    // Made at the system's DPI; a window that lands on a monitor of another one is scaled again.
    const int width = m_scale.toDevice(desc.width), height = m_scale.toDevice(desc.height);
    // Centred on the primary screen in device pixels. A window larger than the screen gets a
    // negative origin.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    HWND hwnd = CreateWindowExW(0, kWindowClass, text::toWide(desc.caption).c_str(), kWindowStyle, x, y, width,
                                height, nullptr, nullptr, m_instance, nullptr);
    if (!hwnd)
        return;
    const ComponentRef ref{desc.windowId, desc.componentId};
    Entry& entry = m_entries[key(ref)];
    // The form rectangle keeps the unscaled size. desc.width and height serve as the outer window
    // size, since CreateWindowExW's size includes the frame.
    entry = Entry{hwnd, ref, Kind::Window, Rect{0, 0, desc.width, desc.height}};
    // The entry owns this brush. destroyWindow deletes it.
    entry.windowBrush = CreateSolidBrush(RGB(desc.background.r, desc.background.g, desc.background.b));
    m_byHwnd[hwnd] = key(ref);
    m_windows[desc.windowId] = hwnd;
    if (icon)
        if (HICON made = iconFromFrame(*icon)) {
            // One icon serves both sizes. destroyWindow gets it back with WM_GETICON ICON_BIG and
            // destroys it once.
            SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(made));
            SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(made));
        }
    // If the monitor the window opened on has another DPI, the outer size is recomputed for it. A
    // form 400 wide at 144 DPI gives MulDiv(400, 144, kFormDpi) = 600 when kFormDpi is 96.
    if (const int dpi = DisplayScale::windowDpi(hwnd); dpi != m_scale.dpi()) {
        RECT outer;
        GetWindowRect(hwnd, &outer);
        const int w = MulDiv(desc.width, dpi, DisplayScale::kFormDpi), h = MulDiv(desc.height, dpi, DisplayScale::kFormDpi);
        const RECT suggested{outer.left, outer.top, outer.left + w, outer.top + h};
        dpiChanged(hwnd, dpi, suggested);
    }
}

void Win32View::placeOnScreen(const Entry& e) const
{
    const RECT r = m_scale.toDevice(e.form);
    // A combo box's window must include its dropped list. Its closed height is set separately, by
    // CB_SETITEMHEIGHT with -1 in setFonts. A form height of 21 at 96 DPI gives 261.
    const int height = e.kind == Kind::ComboBox ? r.bottom - r.top + m_scale.toDevice(kDropDownHeight) : r.bottom - r.top;
    SetWindowPos(e.hwnd, nullptr, r.left, r.top, r.right - r.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The controls' font, and the heights that follow from it.
void Win32View::setFonts(const Entry& e) const
{
    // These kinds draw their own text or are top-level windows, so they get no WM_SETFONT.
    if (e.kind == Kind::Label || e.kind == Kind::ShapeBox || e.kind == Kind::PicBox || e.kind == Kind::Window)
        return;
    HFONT font = m_scale.guiFont();
    SendMessageW(e.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (e.kind == Kind::ListBox) {
        // Each row is one pixel taller than the font's cell.
        SendMessageW(e.hwnd, LB_SETITEMHEIGHT, 0, listHeight(font) + 1);
    } else if (e.kind == Kind::ComboBox) {
        SendMessageW(e.hwnd, CB_SETITEMHEIGHT, 0, listHeight(font) + 1);
        // The closed box is as tall as the form says.
        SendMessageW(e.hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                     std::max(1, m_scale.toDevice(e.form.height) - m_scale.toDevice(6)));
    }
}

void Win32View::dpiChanged(HWND window, int dpi, const RECT& suggested)
{
    // The window always takes the suggested rectangle. Controls are redone only when setDpi
    // reports a change.
    const bool changed = m_scale.setDpi(dpi);
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!changed)
        return;
    for (const auto& [k, e] : m_entries)
        if (e.kind != Kind::Window && GetAncestor(e.hwnd, GA_ROOT) == window) {
            setFonts(e);
            placeOnScreen(e);
        }
    // TRUE erases the background, so the controls' old positions are cleared.
    InvalidateRect(window, nullptr, TRUE);
}

void Win32View::showWindow(int32_t windowId)
{
    const auto it = m_windows.find(windowId);
    if (it == m_windows.end())
        return;
    ShowWindow(it->second, SW_SHOW);
    SetForegroundWindow(it->second);
    SetFocus(it->second);
}

void Win32View::closeWindow(int32_t windowId)
{
    if (const auto it = m_windows.find(windowId); it != m_windows.end())
        hideWindow(it->second);
}

void Win32View::destroyWindow(int32_t windowId)
{
    const auto it = m_windows.find(windowId);
    if (it == m_windows.end())
        return;
    HWND hwnd = it->second;
    // Read before DestroyWindow, while the window can still answer.
    HICON icon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    // Looked up before the loop below erases this window's entries.
    HBRUSH background = entryOf(hwnd) ? entryOf(hwnd)->windowBrush : nullptr;
    std::vector<HBRUSH> brushes;
    // List brushes are collected as their entries go. They are deleted only after DestroyWindow,
    // so no control can still paint with them.
    for (auto e = m_entries.begin(); e != m_entries.end();) {
        if (e->second.ref.window != windowId) {
            ++e;
            continue;
        }
        if (e->second.listBrush)
            brushes.push_back(e->second.listBrush);
        e = m_entries.erase(e);
    }
    // Gone from the maps first: the messages of the destruction find nothing to report to.
    std::erase_if(m_byHwnd, [windowId](const auto& h) { return int32_t(h.second >> 32) == windowId; });
    DestroyWindow(hwnd);
    // The PictureBox objects are released after their windows are destroyed.
    std::erase_if(m_pictures, [windowId](const auto& p) { return int32_t(p.first >> 32) == windowId; });
    m_windows.erase(it);
    for (HBRUSH b : brushes)
        DeleteObject(b);
    if (background)
        DeleteObject(background);
    if (icon)
        DestroyIcon(icon);
}

HWND Win32View::makeControl(HWND parent, ComponentRef ref, const ControlDesc& desc, Entry& entry)
{
    // The component id becomes the child's control id, which its notifications to the parent
    // carry.
    const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(ref.component));
    const RECT place = m_scale.toDevice(Rect{desc.left, desc.top, desc.width, desc.height});
    auto create = [&](const wchar_t* cls, DWORD style, const std::wstring& title, int height) {
        return CreateWindowExW(0, cls, title.c_str(), kChildStyle | style, place.left, place.top,
                               place.right - place.left, m_scale.toDevice(height), parent, id, m_instance, nullptr);
    };
    switch (desc.kind) {
    case Kind::Label:
    case Kind::ShapeBox:
        return create(kFaceClass, 0, L"", desc.height);
    case Kind::Button:
        entry.transportFont = desc.font == FontFace::Transport;
        // Buttons with the transport font are owner-drawn, and all others are ordinary push
        // buttons.
        return create(L"BUTTON", WS_TABSTOP | (entry.transportFont ? BS_OWNERDRAW : BS_PUSHBUTTON),
                      buttonText(desc.caption, entry.transportFont), desc.height);
    case Kind::ListBox:
        // LBS_NOINTEGRALHEIGHT keeps the exact form height instead of rounding it to whole rows.
        // LBS_NOTIFY makes the list send selection notifications.
        return create(L"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL |
                                      (desc.list.border ? WS_BORDER : 0), L"", desc.height);
    case Kind::ComboBox:
        // As in placeOnScreen, the window's height includes the room for the opened list.
        return create(L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, L"", desc.height + kDropDownHeight);
    case Kind::SliderBar:
        return create(TRACKBAR_CLASSW, WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS, L"", desc.height);
    case Kind::PicBox:
        return create(kPictureClass, 0, L"", desc.height);
    default:
        return nullptr;
    }
}

void Win32View::createControl(ComponentRef ref, const ControlDesc& desc)
{
    HWND parent = nullptr;
    // A parentId of 0 places the control directly in its window. Otherwise it goes in that
    // container of the same window, and nothing is created if the container is unknown.
    if (desc.parentId != 0) {
        if (Entry* container = entryOf(ComponentRef{ref.window, desc.parentId}))
            parent = container->hwnd;
    } else if (const auto w = m_windows.find(ref.window); w != m_windows.end()) {
        parent = w->second;
    }
    if (!parent)
        return;
    // The entry is filled before the control exists, so makeControl can record transportFont in
    // it.
    Entry entry{nullptr, ref, desc.kind, Rect{desc.left, desc.top, desc.width, desc.height}};
    entry.reportsRelease = desc.onLeftReleased != nullptr;
    HWND hwnd = makeControl(parent, ref, desc, entry);
    if (!hwnd)
        return;
    entry.hwnd = hwnd;
    if (desc.kind == Kind::ListBox || desc.kind == Kind::ComboBox) {
        if (desc.list.background)
            entry.listBrush = CreateSolidBrush(RGB(desc.list.background->r, desc.list.background->g, desc.list.background->b));
        if (desc.list.textColour) {
            entry.listTextSet = true;
            entry.listText = RGB(desc.list.textColour->r, desc.list.textColour->g, desc.list.textColour->b);
        }
    }
    // The map holds a copy. Later changes, such as sliderPosition and the entry given to
    // applyStyle, go through m_entries[key(ref)].
    m_entries[key(ref)] = entry;
    m_byHwnd[hwnd] = key(ref);
    setFonts(entry);

    switch (desc.kind) {
    case Kind::ComboBox: {
        COMBOBOXINFO info = {};
        info.cbSize = sizeof info;
        if (GetComboBoxInfo(hwnd, &info) && info.hwndList)
            m_byHwnd[info.hwndList] = key(ref);   // its colours and keys belong to the combo box
        break;
    }
    case Kind::SliderBar:
        SendMessageW(hwnd, TBM_SETRANGEMIN, FALSE, desc.slider.minimum);
        SendMessageW(hwnd, TBM_SETRANGEMAX, FALSE, desc.slider.maximum);
        SendMessageW(hwnd, TBM_SETPAGESIZE, 0, desc.slider.pageSize);
        SendMessageW(hwnd, TBM_SETLINESIZE, 0, desc.slider.lineSize);
        // The trackbar sends no notification for these setup messages, so the core hears nothing
        // of the initial position.
        SendMessageW(hwnd, TBM_SETTICFREQ, static_cast<WPARAM>(desc.slider.tickFrequency), 0);
        SendMessageW(hwnd, TBM_SETPOS, TRUE, desc.slider.position);
        m_entries[key(ref)].sliderPosition = desc.slider.position;
        // sliderProc sees the trackbar's messages before the trackbar does.
        SetWindowSubclass(hwnd, sliderProc, 1, 0);
        break;
    case Kind::PicBox: {
        // The box's background falls back to kButtonFace when the description gives none.
        auto box = std::make_unique<PictureBox>(hwnd, desc.background.value_or(kButtonFace));
        m_pictures[key(ref)] = std::move(box);
        break;
    }
    default:
        break;
    }
    applyStyle(m_entries[key(ref)]);
}

void Win32View::place(ComponentRef ref, Rect r)
{
    if (Entry* e = entryOf(ref)) {
        e->form = r;
        // Only the form rectangle is stored, and the device rectangle is worked out from it at the
        // current scale.
        placeOnScreen(*e);
    }
}

void Win32View::setVisible(ComponentRef ref, bool visible)
{
    if (Entry* e = entryOf(ref))
        ShowWindow(e->hwnd, visible ? (e->kind == Kind::Window ? SW_SHOW : SW_SHOWNA) : SW_HIDE);
}

void Win32View::setEnabled(ComponentRef ref, bool enabled)
{
    if (Entry* e = entryOf(ref))
        EnableWindow(e->hwnd, enabled);
}

void Win32View::raise(ComponentRef ref)
{
    if (Entry* e = entryOf(ref))
        SetWindowPos(e->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32View::stackUnder(ComponentRef ref, ComponentRef sibling)
{
    Entry* e = entryOf(ref);
    Entry* above = entryOf(sibling);
    if (e && above)
        SetWindowPos(e->hwnd, above->hwnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32View::setText(ComponentRef ref, std::string_view text)
{
    Entry* e = entryOf(ref);
    if (!e)
        return;
    // Labels and other kinds ignore text here, because their text is painted from the core's
    // faces.
    if (e->kind == Kind::Window)
        SetWindowTextW(e->hwnd, text::toWide(text).c_str());
    else if (e->kind == Kind::Button)
        SetWindowTextW(e->hwnd, buttonText(text, e->transportFont).c_str());
}

void Win32View::repaint(ComponentRef ref)
{
    if (Entry* e = entryOf(ref))
        InvalidateRect(e->hwnd, nullptr, FALSE);
}

void Win32View::appendItem(ComponentRef ref, std::string_view text)
{
    Entry* e = entryOf(ref);
    if (!e)
        return;
    const std::wstring item = text::toWide(text);
    if (e->kind == Kind::ComboBox)
        SendMessageW(e->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    else if (e->kind == Kind::ListBox)
        SendMessageW(e->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void Win32View::selectItem(ComponentRef ref, int index)
{
    Entry* e = entryOf(ref);
    if (!e)
        return;
    // Neither message notifies the parent, so only the user's choices are reported.
    if (e->kind == Kind::ComboBox)
        SendMessageW(e->hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    else if (e->kind == Kind::ListBox)
        SendMessageW(e->hwnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Win32View::setSliderThumb(ComponentRef ref, int position)
{
    if (Entry* e = entryOf(ref); e && e->kind == Kind::SliderBar) {
        // Recorded before the move, so the position is already known by the time the trackbar
        // redraws.
        e->sliderPosition = position;
        SendMessageW(e->hwnd, TBM_SETPOS, TRUE, position);
    }
}

void Win32View::showPicture(ComponentRef ref, picture::Picture&& picture)
{
    if (const auto it = m_pictures.find(key(ref)); it != m_pictures.end())
        it->second->show(std::move(picture));
}

void Win32View::showFrame(ComponentRef ref, size_t frame)
{
    if (const auto it = m_pictures.find(key(ref)); it != m_pictures.end())
        it->second->showFrame(frame);
}

// Window timers: the timer's component id is its timer id on its window, and WM_TIMER keeps coming in
// every modal loop, the file dialog's included.
void Win32View::setTimer(ComponentRef ref, int periodMs)
{
    const auto w = m_windows.find(ref.window);
    if (w == m_windows.end())
        return;
    const UINT_PTR id = static_cast<UINT_PTR>(ref.component);
    // Killing first makes a repeated call restart the count at the new period. A period of 0 or
    // less only stops the timer.
    KillTimer(w->second, id);
    if (periodMs > 0)
        SetTimer(w->second, id, static_cast<UINT>(periodMs), nullptr);
}

void Win32View::setFocus(ComponentRef ref)
{
    Entry* e = entryOf(ref);
    if (!e)
        return;
    if (e->kind == Kind::Window)
        SetForegroundWindow(e->hwnd);
    SetFocus(e->hwnd);
}

std::optional<std::string> Win32View::openFileDialog(int32_t ownerWindowId, const FileDialogRequest& request)
{
    const auto owner = m_windows.find(ownerWindowId);
    const std::wstring title = text::toWide(request.title);
    const std::wstring filter = filterText(request.filters);
    // 32768 characters, the longest extended-length path. The initial name is copied only if at
    // least one terminating null remains after it.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring initial = text::toWide(request.fileName);
    if (initial.size() < file.size())
        std::copy(initial.begin(), initial.end(), file.begin());
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner == m_windows.end() ? nullptr : owner->second;
    dialog.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
    // Selects the first filter pair. Indices count from 1.
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    // FALSE on both cancel and failure, and both give no result.
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    // Without multiple selection, the buffer holds one full path ending at its first null.
    return text::fromWide(file.data());
}

void Win32View::dispatch(MSG& msg)
{
    // Tab, Shift+Tab and Esc go to the core before any control or the window sees them.
    if (keyTakenFirst(msg))
        return;
    reportKey(msg);
    // WM_CHAR messages are made only after the core has seen the key.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void Win32View::processPendingEvents()
{
    MSG msg;
    // Drains the queue without blocking.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Posted again so the quit still reaches run's GetMessageW, which would otherwise wait
            // on.
            PostQuitMessage(static_cast<int>(msg.wParam));   // kept for run()
            return;
        }
        dispatch(msg);
    }
}

void Win32View::run()
{
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on error, and either ends the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        dispatch(msg);
}

} // namespace ui::win32
