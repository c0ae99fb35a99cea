/*
 * The view the toolkit core draws through. It makes a Qt widget for each window and control, and
 * keeps maps from a (window, component) pair to its widget and back. It also turns the user's
 * clicks, choices, slider moves and timer ticks into input:: calls. An application-wide event
 * filter hands the first delivery of each key event to the KeyTracker of the window that owns it.
 * Writes from the core block the widgets' signals, so only the user's changes are reported.
 * destroyWindow drops every map entry and timer of a window before deleting the window.
 */
#include "platform/ui/qt/QtView.h"

#include "platform/ui/qt/ControlWidgets.h"
#include "platform/ui/qt/KeyCodes.h"
#include "platform/ui/qt/LabelWidget.h"
#include "platform/ui/qt/MainWindow.h"
#include "platform/ui/qt/PictureWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QTimer>

#include <cstring>

namespace ui::qt {
namespace {

// Set by the constructor and cleared by the destructor only if it still points at that view;
// widgetOf reads it.
QtView* g_view = nullptr;

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A colour left unset keeps the style's own. Each colour is set on several palette roles, so the
// item area and the widget face take the same one.
void setListColours(QWidget* w, const ListSetup& setup)
{
    QPalette palette = w->palette();
    if (setup.background) {
        const QColor bg(setup.background->r, setup.background->g, setup.background->b);
        palette.setColor(QPalette::Base, bg);
        palette.setColor(QPalette::Window, bg);
    }
    if (setup.textColour) {
        const QColor fg(setup.textColour->r, setup.textColour->g, setup.textColour->b);
        palette.setColor(QPalette::Text, fg);
        palette.setColor(QPalette::WindowText, fg);
        palette.setColor(QPalette::ButtonText, fg);
    }
    w->setPalette(palette);
}

QWidget* makeList(QWidget* parent, ComponentRef ref, const ControlDesc& desc)
{
    if (desc.kind == Kind::ComboBox) {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        combo->setItemDelegate(new ItemHeight(combo));
        setListColours(combo, desc.list);
        // activated fires only on the user's choice, never for setCurrentIndex, so the core's own
        // selections are not echoed back.
        QObject::connect(combo, &QComboBox::activated, combo, [ref](int index) { input::itemSelected(ref, index); });
        return combo;
    }
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setItemDelegate(new ItemHeight(list));
    list->setFrameStyle(desc.list.border ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    list->setLineWidth(1);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setListColours(list, desc.list);
    list->setAutoFillBackground(true);
    // Writes block the signals, so only the user's changes arrive. A click moves the current row before
    // it selects it, so the report waits for the selection, which is what the handler reads.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [ref, list] {
        const auto items = list->selectedItems();
        // -1 when the selection has been emptied.
        input::itemSelected(ref, items.isEmpty() ? -1 : list->row(items.front()));
    });
    return list;
}

QWidget* makeButton(QWidget* parent, ComponentRef ref, const ControlDesc& desc)
{
    // Buttons with the Transport font face are the sideways kind and get a 12-pixel, normal-weight
    // copy of their font.
    QPushButton* button = desc.font == FontFace::Transport ? new SidewaysButton(parent) : new QPushButton(parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    if (desc.font == FontFace::Transport) {
        QFont face = button->font();
        face.setPixelSize(12);
        face.setWeight(QFont::Normal);
        button->setFont(face);
    }
    // Captions are shown as they stand: an "&" is no mnemonic.
    button->setText(toQString(desc.caption).replace(QLatin1Char('&'), QLatin1String("&&")));
    QObject::connect(button, &QPushButton::clicked, button, [ref] { input::clicked(ref); });
    return button;
}

QWidget* makeSlider(QWidget* parent, ComponentRef ref, const ControlDesc& desc)
{
    // The slider reports a release only when the core gave it an onLeftReleased handler.
    auto* slider = new ReleasingSlider(parent, ref, desc.onLeftReleased != nullptr);
    slider->setRange(desc.slider.minimum, desc.slider.maximum);
    slider->setPageStep(desc.slider.pageSize);
    slider->setSingleStep(desc.slider.lineSize);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(desc.slider.tickFrequency);
    slider->setValue(desc.slider.position);
    // The user's moves of the thumb; writes block this.
    QObject::connect(slider, &QSlider::valueChanged, slider, [ref](int value) { input::sliderMoved(ref, value); });
    return slider;
}

// "description (*.a *.b)", the form Qt's dialog takes.
QStringList nameFilters(const std::vector<FileFilter>& filters)
{
    QStringList names;
    for (const FileFilter& f : filters) {
        QStringList patterns;
        for (const std::string& p : f.patterns)
            patterns << QString::fromStdString(p);
        // For example, description "Pictures" with patterns "*.png" and "*.gif" gives "Pictures
        // (*.png *.gif)".
        names << QString::fromStdString(f.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                     QLatin1Char(')');
    }
    return names;
}

// The widget that a key event from the window system goes to first, chosen as Qt chooses it: a
// keyboard grabber, else the open pop-up's focus widget, else the focus widget.
QWidget* firstKeyReceiver()
{
    if (QWidget* grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

} // namespace

QtView::QtView()
{
    g_view = this;
    // Installed on the application object, so every event of every object passes through
    // eventFilter before it reaches its target.
    qApp->installEventFilter(this);
}

QtView::~QtView()
{
    if (g_view == this)
        g_view = nullptr;
}

uint64_t QtView::key(ComponentRef ref)
{
    // Window id in the high 32 bits, component id in the low 32. Going through uint32_t keeps a
    // negative component id from sign-extending over the window half, so window 2 with component 5
    // gives 0x0000000200000005. destroyWindow matches a window's entries by the high half.
    return uint64_t(uint32_t(ref.window)) << 32 | uint32_t(ref.component);
}

QWidget* QtView::widget(ComponentRef ref) const
{
    const auto it = m_widgets.find(key(ref));
    return it == m_widgets.end() ? nullptr : it->second;
}

std::optional<ComponentRef> QtView::refOf(QWidget* widget) const
{
    // Walks up through the parents, so a widget Qt made inside a control maps to that control's
    // ref.
    for (; widget; widget = widget->parentWidget())
        if (const auto it = m_refs.find(widget); it != m_refs.end())
            return it->second;
    return std::nullopt;
}

bool QtView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A key event goes first to the widget Qt delivers it to, then up to each parent that the one
    // before ignored it: the first is the one to count.
    if (!widget || widget != firstKeyReceiver())
        return false;
    MainWindow* window = MainWindow::ownerOf(widget);
    if (!window)
        return false;   // another window, such as the file dialog, handles its own keys
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag comes from Qt's KeypadModifier, which lets keypad digits and symbols be told
    // apart from the main block.
    const KeyInput keyIn{key->key(), key->nativeScanCode(), (key->modifiers() & Qt::KeypadModifier) != 0};
    const int virtualKey = virtualKeyFor(keyIn);
    const int modifiers = modifierState(key->modifiers().toInt());
    if (event->type() == QEvent::KeyPress) {
        // A control's open pop-up list keeps its own Esc and Tab.
        const std::optional<ComponentRef> focused = refOf(widget);
        // Only for a widget in the window itself, not in a pop-up list. When the core takes the
        // press, the event is consumed, and the KeyTracker does not see the press.
        if (widget->window() == window && focused && input::keyTaken(*focused, virtualKey, modifiers))
            return true;
        window->keys().pressed(virtualKey, modifiers, key->timestamp(), key->isAutoRepeat());
    } else {
        window->keys().released(virtualKey, modifiers, key->timestamp(), key->isAutoRepeat());
    }
    // Returning false lets Qt deliver the key event to the widget as usual after it has been
    // counted.
    return false;
}

void QtView::createWindow(const WindowDesc& desc, const picture::Frame* icon)
{
    const ComponentRef ref{desc.windowId, desc.componentId};
    auto* window = new MainWindow(desc, ref);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centred on the primary screen by the described outer size; for example, a 640×480 window
        // on a 1920×1080 screen goes to (640, 300).
        window->move(area.x() + (area.width() - desc.width) / 2, area.y() + (area.height() - desc.height) / 2);
    }
    if (icon) {
        QImage image(icon->width, icon->height, QImage::Format_ARGB32);
        // Copied one row at a time through scanLine, so the icon's packed width-per-row pixels
        // follow QImage's own row layout.
        for (int y = 0; y < icon->height; ++y)
            std::memcpy(image.scanLine(y), icon->pixels.data() + static_cast<size_t>(y) * icon->width,
                        static_cast<size_t>(icon->width) * sizeof(uint32_t));
        window->setWindowIcon(QIcon(QPixmap::fromImage(image)));
    }
    // The window is recorded under its window id, under its ref's key and by its widget, so both
    // directions of lookup find it.
    m_windows[desc.windowId] = window;
    m_widgets[key(ref)] = window;
    m_refs[window] = ref;
}

void QtView::showWindow(int32_t windowId)
{
    MainWindow* window = m_windows.at(windowId);
    window->show();
    // Shown, then activated, then focused: the focus reason tells Qt the window received focus as
    // it became active.
    window->activateWindow();
    window->setFocus(Qt::ActiveWindowFocusReason);
}

void QtView::closeWindow(int32_t windowId) { m_windows.at(windowId)->close(); }

void QtView::destroyWindow(int32_t windowId)
{
    const auto it = m_windows.find(windowId);
    if (it == m_windows.end())
        return;
    // The window's timers are unique_ptrs, so erasing their entries also deletes them; they are
    // matched by the high half of their key.
    std::erase_if(m_timers, [windowId](const auto& t) { return int32_t(t.first >> 32) == windowId; });
    std::erase_if(m_widgets, [windowId](const auto& w) { return int32_t(w.first >> 32) == windowId; });
    std::erase_if(m_refs, [windowId](const auto& w) { return w.second.window == windowId; });
    delete it->second;   // and every control in it
    m_windows.erase(it);
}

void QtView::createControl(ComponentRef ref, const ControlDesc& desc)
{
    QWidget* parent = m_windows.at(ref.window);
    // A nonzero parentId nests the control inside another widget of the same window rather than
    // the window itself.
    if (desc.parentId != 0)
        parent = widget({ref.window, desc.parentId});
    const bool reportsRelease = desc.onLeftReleased != nullptr;
    QWidget* made = nullptr;
    switch (desc.kind) {
    case Kind::Label: made = new LabelWidget(parent, ref, reportsRelease); break;
    case Kind::Button: made = makeButton(parent, ref, desc); break;
    case Kind::ListBox:
    case Kind::ComboBox: made = makeList(parent, ref, desc); break;
    case Kind::SliderBar: made = makeSlider(parent, ref, desc); break;
    case Kind::ShapeBox: made = new ShapeWidget(parent, ref, reportsRelease); break;
    // A picture box given no background colour uses the button face colour.
    case Kind::PicBox: made = new PictureWidget(parent, desc.background.value_or(kButtonFace)); break;
    // Other kinds make no widget and get no map entry; later calls for their ref find no widget,
    // and those that check for one do nothing.
    default: return;
    }
    // Created hidden; the core shows the widget through setVisible once it wants it seen.
    made->hide();
    made->setGeometry(desc.left, desc.top, desc.width, desc.height);
    m_widgets[key(ref)] = made;
    m_refs[made] = ref;
}

void QtView::place(ComponentRef ref, Rect r)
{
    if (QWidget* w = widget(ref))
        w->setGeometry(r.left, r.top, r.width, r.height);
}

void QtView::setVisible(ComponentRef ref, bool visible)
{
    if (QWidget* w = widget(ref))
        w->setVisible(visible);
}

void QtView::setEnabled(ComponentRef ref, bool enabled)
{
    if (QWidget* w = widget(ref))
        w->setEnabled(enabled);
}

void QtView::raise(ComponentRef ref)
{
    if (QWidget* w = widget(ref))
        w->raise();
}

void QtView::stackUnder(ComponentRef ref, ComponentRef sibling)
{
    QWidget* w = widget(ref);
    QWidget* above = widget(sibling);
    if (w && above)
        w->stackUnder(above);
}

void QtView::setText(ComponentRef ref, std::string_view text)
{
    QWidget* w = widget(ref);
    // Only a window's title and a button's caption take text; other widgets ignore it, and a
    // button's "&" is doubled as in makeButton.
    if (auto* window = dynamic_cast<MainWindow*>(w))
        window->setWindowTitle(toQString(text));
    else if (auto* button = qobject_cast<QPushButton*>(w))
        button->setText(toQString(text).replace(QLatin1Char('&'), QLatin1String("&&")));
}

void QtView::repaint(ComponentRef ref)
{
    if (QWidget* w = widget(ref))
        w->update();
}

void QtView::appendItem(ComponentRef ref, std::string_view text)
{
    QWidget* w = widget(ref);
    // The blocker restores the signals when it leaves scope, after the item has been added.
    const QSignalBlocker block(w);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const int before = combo->currentIndex();
        combo->addItem(toQString(text));
        combo->setCurrentIndex(before);   // adding to an empty combo box selects nothing
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        list->addItem(toQString(text));
    }
}

void QtView::selectItem(ComponentRef ref, int index)
{
    QWidget* w = widget(ref);
    const QSignalBlocker block(w);
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        combo->setCurrentIndex(index);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        // Clearing both the selection and the current row leaves no row highlighted or marked
        // current.
        if (index < 0) {
            list->clearSelection();
            list->setCurrentRow(-1);
        } else {
            list->setCurrentRow(index);
            // Scrolls the list so that the selected row is in view.
            list->scrollToItem(list->item(index));
        }
    }
}

void QtView::setSliderThumb(ComponentRef ref, int position)
{
    if (auto* slider = qobject_cast<QSlider*>(widget(ref))) {
        const QSignalBlocker block(slider);
        slider->setValue(position);
    }
}

void QtView::showPicture(ComponentRef ref, picture::Picture&& picture)
{
    if (auto* box = dynamic_cast<PictureWidget*>(widget(ref)))
        box->show(std::move(picture));
}

void QtView::showFrame(ComponentRef ref, size_t frame)
{
    if (auto* box = dynamic_cast<PictureWidget*>(widget(ref)))
        box->showFrame(frame);
}

void QtView::setTimer(ComponentRef ref, int periodMs)
{
    // The map makes an empty entry on first use, so one timer is made per ref and then reused. A
    // period of 0 or less only stops the timer, so setTimer(ref, 0) turns the ticks off.
    std::unique_ptr<QTimer>& timer = m_timers[key(ref)];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // PreciseTimer asks Qt to keep millisecond accuracy instead of letting it coarsen the
        // intervals.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [ref] { input::timerTick(ref); });
    }
    timer->stop();
    if (periodMs > 0)
        timer->start(periodMs);
}

void QtView::setFocus(ComponentRef ref)
{
    QWidget* w = widget(ref);
    if (!w)
        return;
    // A top-level window is activated first, so the focus it takes is the keyboard's.
    if (dynamic_cast<MainWindow*>(w))
        w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
}

std::optional<std::string> QtView::openFileDialog(int32_t ownerWindowId, const FileDialogRequest& request)
{
    const auto owner = m_windows.find(ownerWindowId);
    // An unknown owner id gives a dialog with no parent.
    QFileDialog dialog(owner == m_windows.end() ? nullptr : owner->second, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog is used, not the platform's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QStringList filters = nameFilters(request.filters);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The first filter in the request is the one shown when the dialog opens.
        dialog.selectNameFilter(filters.front());
    }
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
    // Accepted with a file gives its path; cancelling, or accepting with none, gives nullopt.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().front().toStdString();
    return std::nullopt;
}

// Handles the events already waiting and returns without waiting for more.
void QtView::processPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Blocks until the application quits.
void QtView::run() { QApplication::exec(); }

// Null before a view exists, after it has been destroyed, or for a ref with no widget.
QWidget* widgetOf(ComponentRef ref) { return g_view ? g_view->widget(ref) : nullptr; }

} // namespace ui::qt
