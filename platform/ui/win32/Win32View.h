#pragma once
// The toolkit's view on Win32: windows and common controls for the core's controls, painting what the
// core computes, input turned into the core's entry points, the message loop and the file dialog; GUI
// thread.

#include "platform/ui/View.h"
#include "platform/ui/win32/DisplayScale.h"

#include <windows.h>

#include <map>
#include <memory>
#include <unordered_map>

namespace ui::win32 {

class PictureBox;

// What the view keeps of one control or window.
struct Entry {
    HWND hwnd = nullptr;
    ComponentRef ref;
    Kind kind = Kind::Window;
    Rect form;                    // the place in form units (96 DPI), scaled on the screen
    bool reportsRelease = false;
    bool transportFont = false;   // a button whose caption is drawn quarter-turned
    int sliderPosition = 0;       // the last position the core was told of
    HBRUSH listBrush = nullptr;   // list and combo box background, when set
    COLORREF listText = 0;
    bool listTextSet = false;
    HBRUSH windowBrush = nullptr; // the window's background
};

class Win32View final : public View {
public:
    explicit Win32View(HINSTANCE instance);
    ~Win32View() override;

    // The control or window that `hwnd` shows; null for none.
    Entry* entryOf(HWND hwnd);
    Entry* entryOf(ComponentRef ref);
    // The control or window that `hwnd` shows, or the nearest one it lies in.
    Entry* nearestEntry(HWND hwnd);
    PictureBox* pictureOf(HWND hwnd);
    // The window hidden by its close box or Esc; the message loop ends when no window is shown.
    void hideWindow(HWND hwnd);
    bool visualStyle() const { return m_visualStyle; }
    DisplayScale& scale() { return m_scale; }
    // A window moved to a monitor of another DPI: every control is placed, sized and given its font
    // anew, and the window takes `suggested`, the outer rectangle that Windows proposes.
    void dpiChanged(HWND window, int dpi, const RECT& suggested);
    // Every key press of the program's windows, before anything else sees it (Tab, Esc); true when the
    // core took it.
    bool keyTakenFirst(const MSG& msg);

    void createWindow(const WindowDesc& desc, const picture::Frame* icon) override;
    void showWindow(int32_t windowId) override;
    void closeWindow(int32_t windowId) override;
    void destroyWindow(int32_t windowId) override;
    void createControl(ComponentRef ref, const ControlDesc& desc) override;
    void place(ComponentRef ref, Rect rect) override;
    void setVisible(ComponentRef ref, bool visible) override;
    void setEnabled(ComponentRef ref, bool enabled) override;
    void raise(ComponentRef ref) override;
    void stackUnder(ComponentRef ref, ComponentRef sibling) override;
    void setText(ComponentRef ref, std::string_view text) override;
    void repaint(ComponentRef ref) override;
    void appendItem(ComponentRef ref, std::string_view text) override;
    void selectItem(ComponentRef ref, int index) override;
    void setSliderThumb(ComponentRef ref, int position) override;
    void showPicture(ComponentRef ref, picture::Picture&& picture) override;
    void showFrame(ComponentRef ref, size_t frame) override;
    void setTimer(ComponentRef ref, int periodMs) override;
    void setFocus(ComponentRef ref) override;
    std::optional<std::string> openFileDialog(int32_t ownerWindowId, const FileDialogRequest& request) override;
    void processPendingEvents() override;
    void run() override;
    void enableVisualStyle(int scheme) override;

private:
    static uint64_t key(ComponentRef ref);
    HWND makeControl(HWND parent, ComponentRef ref, const ControlDesc& desc, Entry& entry);
    void dispatch(MSG& msg);
    void reportKey(const MSG& msg);
    // Buttons and combo boxes take the classic look until enableVisualStyle, the system's after.
    void applyStyle(const Entry& entry) const;
    void placeOnScreen(const Entry& entry) const;
    void setFonts(const Entry& entry) const;

    HINSTANCE m_instance;
    DisplayScale m_scale;
    bool m_visualStyle = false;
    std::map<uint64_t, Entry> m_entries;
    std::unordered_map<HWND, uint64_t> m_byHwnd;
    std::map<uint64_t, std::unique_ptr<PictureBox>> m_pictures;
    std::map<int32_t, HWND> m_windows;
};

// The installed view; null before ui::initialise.
Win32View* view();

// Window classes of the view's own windows (WindowProcs.cpp).
inline constexpr wchar_t kWindowClass[] = L"PianoWindow";
inline constexpr wchar_t kFaceClass[] = L"PianoFace";       // labels and shape boxes
inline constexpr wchar_t kPictureClass[] = L"PianoPicture";
void registerClasses(HINSTANCE instance);

// The notifications that every parent of the view's controls passes on (ChildMessages.cpp): clicks,
// selections, slider moves, list colours, the transport buttons' drawing. True when handled.
bool childMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// The trackbar's own handling, with the release reported to the core first.
LRESULT CALLBACK sliderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);

// Painting what the core computed (Faces.cpp).
void paintLabel(HDC dc, const RECT& client, const LabelFace& face, HFONT font);
void paintShape(HDC dc, const RECT& client, const ShapeFace& face);
void drawTransportButton(const DRAWITEMSTRUCT& item, HFONT font, bool themed);
HICON iconFromFrame(const picture::Frame& frame);

} // namespace ui::win32
