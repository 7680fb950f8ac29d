// Any bytes as a server's WebDAV answer: reading it never crashes or hangs, a refusal always
// says why, and every property read has a name.
#include "sync/davmultistatus.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    DavMultistatus answer;
    QString problem;
    if (!DavMultistatus::parse(bytes, answer, problem)) {
        if (problem.isEmpty())
            std::abort();
        return 0;
    }
    for (const DavMultistatus::Response &response : answer.responses) {
        for (const auto &[name, property] : response.properties) {
            if (name.isEmpty())
                std::abort();
        }
    }
    return 0;
}
