#pragma once
// The media command service of Windows: the Media Control Interface itself; owned by the GUI thread.

#include "platform/media/MediaService.h"

#include <set>
#include <string>

namespace media {

// Result codes are MCI's own (MCIERR_...), 0 on success.
class MciService final : public MediaService {
public:
    MciService() = default;
    // Closes every device it opened that is still open, so that nothing keeps playing after it.
    ~MciService() override;
    MciService(const MciService&) = delete;
    MciService& operator=(const MciService&) = delete;

    // MCI_OPEN through mciSendCommandW with type, element and alias (no wait, no notify).
    [[nodiscard]] uint32_t open(std::string_view deviceType, std::string_view element, std::string_view alias) override;
    // mciSendStringW with a reply buffer; the reply is empty for commands that answer nothing.
    [[nodiscard]] uint32_t sendString(std::string_view command, std::string& reply) override;

    // MCI's text for a result code (mciGetErrorStringW), as UTF-8.
    [[nodiscard]] static std::string errorText(uint32_t code);

private:
    std::set<std::wstring> m_openAliases;
};

} // namespace media
