#pragma once
// The main window and its controls by component reference, for every part of the program; constants,
// any thread.

#include "platform/ui/FormTypes.h"

namespace form {

constexpr int32_t kWindowId = 1375797249;

constexpr ui::ComponentRef 主窗口{kWindowId, 100728832};    // the main window
constexpr ui::ComponentRef 按钮5{kWindowId, 369164526};     // ■: stop the accompaniment
constexpr ui::ComponentRef 按钮4{kWindowId, 369164525};     // 〓: pause it
constexpr ui::ComponentRef 按钮3{kWindowId, 369164524};     // ▲: play it
constexpr ui::ComponentRef 滑块条1{kWindowId, 369164515};   // its volume slider
constexpr ui::ComponentRef 标签4{kWindowId, 369164497};     // the progress bar's fill
constexpr ui::ComponentRef 外形框1{kWindowId, 369164496};   // the progress bar's frame
constexpr ui::ComponentRef 时钟1{kWindowId, 369164492};     // the timer that moves the progress bar
constexpr ui::ComponentRef 录音1{kWindowId, 369164485};     // a sound recorder, unused and hidden
constexpr ui::ComponentRef 媒体播放1Ref{kWindowId, 369164484}; // the accompaniment's media player
constexpr ui::ComponentRef 按钮2{kWindowId, 369164483};     // 载入伴奏: load an accompaniment
constexpr ui::ComponentRef 系统音量1{kWindowId, 369164482}; // the system volume, unused and hidden
constexpr ui::ComponentRef 通用对话框1{kWindowId, 369164480}; // the open-file dialog
constexpr ui::ComponentRef 按钮1{kWindowId, 369164479};     // 载入琴谱: load a score picture
constexpr ui::ComponentRef 图片框1{kWindowId, 369164476};   // the score's picture box
constexpr ui::ComponentRef 列表框1{kWindowId, 369164475};   // the instrument list
constexpr ui::ComponentRef 标签3{kWindowId, 369164469};     // template of the degree labels under the white keys
constexpr ui::ComponentRef 组合框1{kWindowId, 369164360};   // the MIDI output device list
constexpr ui::ComponentRef MIDI演奏Ref{kWindowId, 369164359}; // the keyboard's MIDI output
constexpr ui::ComponentRef 标签2{kWindowId, 369164321};     // template of the black keys
constexpr ui::ComponentRef 标签1{kWindowId, 369164290};     // template of the white keys

} // namespace form
