// Fuzzes data-URI decoding with its Base64 decoding stream. Defends against reads beyond the URI's
// bytes (the Base64 payload is read in place) and against exceptions escaping DecodeDataUri; checks
// that a success gives a non-empty stream at position 0 and a failure gives no stream. The
// decoded bytes themselves are checked by the unit tests, not here.
#include "FuzzSupport.h"
#include "Tovik.DataUri.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view uri(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<TMemoryStream> stream;
    if (DecodeDataUri(uri, stream))
        Check(stream && stream->Size() != 0 && stream->Position() == 0);
    else
        Check(!stream);
    return 0;
}
