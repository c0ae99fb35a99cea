/*
 * Passes the media command service's calls straight to the Windows Media Control Interface,
 * converting UTF-8 to wide text on the way in and back on the way out, and returns MCI's own
 * result codes unchanged. Each alias that opens successfully is remembered so that the destructor
 * can send it a "close" string command.
 */
#include "platform/media/mci/MciService.h"

#include "platform/text/win32/WideText.h"

#include <windows.h>
#include <mmsystem.h>

namespace media {

namespace {
// Longer than any reply of the commands the program sends (numbers and mode words); MCI cuts a longer
// reply and answers MCIERR_PARAM_OVERFLOW.
constexpr UINT kReplyChars = 256;
}

MciService::~MciService()
{
    // The result of each close is ignored: a destructor has no one to report it to.
    for (const std::wstring& alias : m_openAliases)
        mciSendStringW((L"close " + alias).c_str(), nullptr, 0, nullptr);
}

uint32_t MciService::open(std::string_view deviceType, std::string_view element, std::string_view alias)
{
    const std::wstring type = text::toWide(deviceType);
    const std::wstring file = text::toWide(element);
    const std::wstring name = text::toWide(alias);
    MCI_OPEN_PARMSW parameters = {};
    parameters.lpstrDeviceType = type.c_str();
    parameters.lpstrElementName = file.c_str();
    parameters.lpstrAlias = name.c_str();
    const MCIERROR result = mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS,
        reinterpret_cast<DWORD_PTR>(&parameters));
    // Only a successful open is recorded, so an alias that failed to open is never closed.
    if (result == 0)
        m_openAliases.insert(name);
    return static_cast<uint32_t>(result);
}

uint32_t MciService::sendString(std::string_view command, std::string& reply)
{
    // Zero-filled, so a command that writes no reply leaves an empty string.
    wchar_t buffer[kReplyChars] = {};
    const MCIERROR result = mciSendStringW(text::toWide(command).c_str(), buffer, kReplyChars, nullptr);
    // On failure any partial reply is dropped rather than returned.
    reply = result == 0 ? text::fromWide(buffer) : std::string();
    return static_cast<uint32_t>(result);
}

std::string MciService::errorText(uint32_t code)
{
    wchar_t text[MAXERRORLENGTH] = {};
    // A code MCI has no text for falls back to a plain number, e.g. "MCI error 999".
    if (!mciGetErrorStringW(code, text, MAXERRORLENGTH))
        return "MCI error " + std::to_string(code);
    return text::fromWide(text);
}

} // namespace media
