/*
 * Reads and writes a label's caption and gradient settings, repainting after each write it
 * accepts. It also builds the settings a run-time copy starts from. face() turns the stored look
 * into background rows and caption lines, and captionTop places an unwrapped caption within that
 * face.
 */
#include "platform/ui/LabelControl.h"

#include "platform/ui/GradientRows.h"
#include "platform/ui/Ui.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

int32_t LabelControl::readInt(int property) const
{
    switch (property) {
    case label::GradientBorderWidth: return m_desc.label.gradientBorderWidth;
    case label::GradientMode: return m_desc.label.gradientMode;
    default: return Control::readInt(property);
    }
}

void LabelControl::writeInt(int property, int32_t value)
{
    switch (property) {
    // Values out of range are clamped, not refused: a width of 2 stores 5, and a mode of 12 stores
    // 8.
    case label::GradientBorderWidth: m_desc.label.gradientBorderWidth = std::max(value, 5); break;
    case label::GradientMode: m_desc.label.gradientMode = std::clamp(value, 0, 8); break;
    // Properties the label does not own return here, before the repaint.
    default: Control::writeInt(property, value); return;
    }
    view().repaint(ref());
}

std::string LabelControl::readText(int property) const
{
    if (property == label::Caption)
        return m_desc.caption;
    return Control::readText(property);
}

void LabelControl::writeText(int property, std::string_view text)
{
    if (property != label::Caption) {
        Control::writeText(property, text);
        return;
    }
    m_desc.caption = std::string(text);
    view().repaint(ref());
}

std::unique_ptr<ControlDesc> LabelControl::copyDesc() const
{
    // The copy takes the control's current place, not the one it was made with, starts hidden and
    // loses its mouse-release handler.
    auto desc = std::make_unique<ControlDesc>(m_desc);
    const Rect r = place();
    desc->left = r.left;
    desc->top = r.top;
    desc->width = r.width;
    desc->height = r.height;
    desc->visible = false;
    desc->onLeftReleased = nullptr;
    return desc;
}

LabelFace LabelControl::face() const
{
    const LabelLook& look = m_desc.label;
    const Rect r = place();
    LabelFace face;
    face.border = look.border == Border::Thin;
    // A thin border takes one pixel from each side: a 10x6 box gives inner {1,1,8,4}, and an
    // extent under 2 becomes 0.
    face.inner = face.border ? Rect{1, 1, std::max(r.width - 2, 0), std::max(r.height - 2, 0)}
                             : Rect{0, 0, r.width, r.height};
    // A background picture would come first; no label of the form has one.
    if (look.gradientMode != 0)
        face.rows = gradientRows(look.gradient, face.inner.height);
    // When the gradient is off or gradientRows returned nothing, every inner row gets the
    // background, or the button face when it is unset.
    if (face.rows.empty())
        face.rows.assign(static_cast<size_t>(face.inner.height), look.background.value_or(kButtonFace));

    // Word wrap breaks at "\r\n" (and a bare "\n"); without it the caption is one line.
    std::string text;
    text.reserve(m_desc.caption.size());
    // Each "\r\n" keeps only its "\n"; a lone "\r" stays in the text.
    for (size_t i = 0; i < m_desc.caption.size(); ++i)
        if (!(m_desc.caption[i] == '\r' && i + 1 < m_desc.caption.size() && m_desc.caption[i + 1] == '\n'))
            text += m_desc.caption[i];
    face.wrap = look.wordWrap;
    // An empty caption gives no lines at all.
    if (!text.empty()) {
        if (look.wordWrap) {
            size_t start = 0;
            // Each '\n' starts a new line, so "a\n\nb" gives three lines, the middle one empty.
            for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
                face.lines.push_back(text.substr(start, end - start));
            face.lines.push_back(text.substr(start));
        } else {
            // Without wrap, line breaks are dropped outright, so "a\r\nb" paints as "ab".
            std::erase(text, '\n');
            face.lines.push_back(std::move(text));
        }
    }
    face.textColour = look.textColour;
    face.hAlign = look.hAlign;
    face.vAlign = look.vAlign;
    return face;
}

int captionTop(const LabelFace& face, int lineAdvance)
{
    int top = face.inner.top;
    // Only an unwrapped caption is aligned vertically; wrapped text always starts at the inner
    // top. With inner top 1, height 20 and advance 14, Centre gives 1+3=4 and Bottom gives 1+6=7.
    if (!face.wrap) {
        if (face.vAlign == VAlign::Centre)
            top += (face.inner.height - lineAdvance) / 2;
        else if (face.vAlign == VAlign::Bottom)
            top += face.inner.height - lineAdvance;
    }
    return top;
}

} // namespace ui
