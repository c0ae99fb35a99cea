#include "platform/ui/qt/WindowHints.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace ui {

namespace {

// The _MOTIF_WM_HINTS property: flags, functions, decorations, input mode, status.
enum : uint32_t {
    HintFunctions = 1u << 0,
    HintDecorations = 1u << 1,
    FunctionMove = 1u << 2,
    FunctionClose = 1u << 5,
    DecorationBorder = 1u << 1,
    DecorationTitle = 1u << 3,
    DecorationMenu = 1u << 4,
};

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void writeHints(QWidget* window)
{
    // The offscreen platform answers as an X11 application too, without a connection to a server.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->windowHandle())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const xcb_atom_t motifHints = atom(connection, "_MOTIF_WM_HINTS");
    if (motifHints == XCB_ATOM_NONE)
        return;
    const std::array<uint32_t, 5> hints{HintFunctions | HintDecorations, FunctionMove | FunctionClose,
                                        DecorationBorder | DecorationTitle | DecorationMenu, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        motifHints, motifHints, 32, static_cast<uint32_t>(hints.size()), hints.data());
    xcb_flush(connection);
}

// Qt writes its own hints when it creates the native window and whenever the window's flags change;
// the show event comes after both and before the window is mapped, when the window manager reads them.
class FixedFrameHints : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            writeHints(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void keepFixedFrameHints(QWidget* window) { window->installEventFilter(new FixedFrameHints(window)); }

} // namespace ui
