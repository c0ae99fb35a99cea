// The resources that the Windows program carries: its icon, and a manifest under which the process
// gets version 6 of the common controls (the one with visual styles), checked in a program that links
// the same resource object.

#include "platform/win32res/ResourceIds.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cwctype>
#include <string>

namespace {

TEST(WindowsResources, TheWindowIconLoadsAtItsOwnSize)
{
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(PIANO_IDI_WINDOW), IMAGE_ICON, 0, 0, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour = {};
    ASSERT_NE(info.hbmColor, nullptr);
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, 48);
    EXPECT_EQ(colour.bmHeight, 48);
    EXPECT_EQ(colour.bmBitsPixel, 32);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}

// The version 6 library is the side-by-side assembly that the manifest names; without the manifest the
// process gets version 5 from the system folder. (Wine's copy reports 5 from DllGetVersion even in its
// side-by-side place, so the place is what is checked.)
TEST(WindowsResources, TheManifestSelectsVersion6OfTheCommonControls)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    HMODULE comctl = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&InitCommonControlsEx)), &comctl));
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(comctl, path, MAX_PATH), 0u);
    std::wstring place(path);
    for (wchar_t& c : place)
        c = static_cast<wchar_t>(towlower(c));
    EXPECT_NE(place.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::wstring::npos)
        << std::string(place.begin(), place.end());
}

} // namespace

namespace {

// The manifest that Windows reads from the linked program declares it aware of each monitor's DPI, so
// that Windows does not stretch the window as a bitmap. (Wine treats every program as aware, so what
// Windows would read is checked rather than the awareness Wine reports.)
TEST(WindowsResources, TheManifestDeclaresPerMonitorDpiAwareness)
{
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));   // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(self, found)));
    const std::string manifest(bytes, SizeofResource(self, found));
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
}

} // namespace
