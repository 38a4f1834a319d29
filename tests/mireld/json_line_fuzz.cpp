// libFuzzer target on the line reader, codec and writer: no input crashes or hangs them, and
// whatever reads into a value that passes the write check round-trips byte for byte.
#include "json_roundtrip_check.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static mireld::JsonReader reader(&mireld::mireldDefaultJsonEncodableCodec());
    const std::string fault = mireld::testing::arbitraryBytesFault(
        reader, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
