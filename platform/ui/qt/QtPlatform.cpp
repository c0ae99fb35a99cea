// The platform's start of the run time on Qt: the application, its font and style, and the view the
// toolkit core draws through; also the platform's temporary folder.

#include "platform/ui/Ui.h"
#include "platform/ui/qt/QtView.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ui {
namespace {

bool hasDisplay()
{
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

const char* g_programName = "piano";

void printNoDisplay(const char* why)
{
    std::fprintf(stderr, "piano: no display (%s); start it on a desktop, or under a virtual display: "
                         "xvfb-run -a %s\n", why, g_programName);
}

// While the run time starts, the platform's own complaints are held back: a display that cannot be
// reached becomes one clear line instead of a stack of messages and an abort.
void quietStartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        printNoDisplay("the display cannot be reached");
        std::_Exit(1);
    }
    const bool platformChatter = context.category && std::string_view(context.category).starts_with("qt.qpa");
    if (!platformChatter)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

StartResult initialise(int& argc, char** argv)
{
    if (argc > 0 && argv[0])
        g_programName = argv[0];
    if (!hasDisplay()) {
        printNoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
        return StartResult::NoDisplay;
    }
    if (!QApplication::instance()) {
        const QtMessageHandler previous = qInstallMessageHandler(quietStartMessages);
        new QApplication(argc, argv);
        qInstallMessageHandler(previous);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // The default GUI font: a CJK-capable sans of 12 pixels.
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(12);
        QApplication::setFont(font);
        // Lives as long as the application: the toolkit draws through it until the program ends.
        setView(new qt::QtView);
    }
    return StartResult::Ok;
}

std::string tempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace ui
