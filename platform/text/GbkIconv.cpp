// GBK through the C library's converter (glibc's iconv), which decodes every two-byte code as code page
// 936 does.

#include "platform/text/Gbk.h"

#include "platform/text/Utf8.h"

#include <iconv.h>

#include <cerrno>

namespace text {
namespace {

// One conversion state per thread, opened on first use: opening loads the converter's module, which
// costs far more than a title's worth of characters.
class Converter {
public:
    Converter() : m_cd(iconv_open("UTF-8", "GBK")) {}
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

void appendGbkPairs(std::string_view pairs, std::string& out)
{
    thread_local Converter converter;
    if (!converter.ok()) {
        for (size_t i = 0; i < pairs.size(); i += 2)
            appendUtf8(out, 0xFFFD);
        return;
    }
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(pairs.data());
    size_t inLeft = pairs.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        size_t room = sizeof buffer;
        const size_t result = iconv(converter.get(), &in, &inLeft, &to, &room);
        out.append(buffer, static_cast<size_t>(to - buffer));
        if (result != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // An unassigned code (or anything else the converter refuses): one replacement for the code,
        // then on with the next; the run holds only whole two-byte codes.
        appendUtf8(out, 0xFFFD);
        const size_t skip = inLeft < 2 ? inLeft : 2;
        in += skip;
        inLeft -= skip;
        iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
}

} // namespace text
