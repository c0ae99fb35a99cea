#include "engine/media/AudioFileReader.h"

#include "engine/media/Mp3Reader.h"
#include "engine/media/SndfileReader.h"
#include "platform/files/WatchedFile.h"

#include <sndfile.h>

namespace media {

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path)
{
    auto file = files::WatchedFile::open(path);
    if (!file)
        return nullptr;
    // libsndfile tells the format from the content, and an mp3 with junk before its first frame from
    // the extension, so it opens by name: the descriptor opened before it and checked after it is the
    // same file unless the file was swapped in between, which counts as a failure.
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (sf == nullptr)
        return nullptr;
    if (!file->isAt(path)) {
        sf_close(sf);
        return nullptr;
    }
    // libsndfile decodes MPEG audio through libmpg123 too, but stops where a stream changes its
    // channel mode, and takes an untagged file's length from its first frame's bitrate.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        sf_close(sf);
        return Mp3Reader::open(std::move(*file));
    }
    return SndfileReader::open(sf, info, std::move(*file));
}

} // namespace media
