#pragma once
// The open-file dialog: title, filter, and the file name kept between uses; GUI thread.

#include "platform/ui/Control.h"
#include "platform/ui/Ui.h"

namespace ui {

struct FileFilter;

class DialogControl : public Control {
public:
    DialogControl(ComponentRef ref, const ControlDesc& desc, View& view);

    std::string readText(int property) const override;
    void writeText(int property, std::string_view text) override;

    // Modal; its own event loop keeps timers ticking. True when a file was confirmed. A driver, when
    // set, answers in place of the view's dialog.
    bool open(const DialogDriver& driver);

private:
    std::string m_title;
    std::string m_fileName;
    std::string m_filter;
};

// "desc|*.a;*.b|desc2|*.c" as pairs of a description and its patterns; a trailing lone part is dropped.
std::vector<FileFilter> parseFilter(std::string_view filter);

} // namespace ui
