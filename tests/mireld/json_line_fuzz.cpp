// libFuzzer target on the line reader, codec and writer: no input crashes or hangs them,
// whatever reads into a value that passes the write check round-trips byte for byte, and that
// value committed to a database reads back equal after the file is opened again.
#include "json_roundtrip_check.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static mireld::JsonReader reader(&mireld::mireldDefaultJsonEncodableCodec());
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::string fault = mireld::testing::arbitraryBytesFault(reader, bytes);
    if (fault.empty()) {
        // Only what reads as a value is committed: most inputs are not JSON at all.
        static QTemporaryDir folder;
        try {
            const mireld::Value value = reader.read(bytes);
            fault = mireld::testing::committedValueFault(folder.path(), value);
        } catch (const mireld::FormatError&) {
        }
    }
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
