// The movie information reply: read into the details the information screen shows.
#include "catalogue/vod_info.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::prepare();
    const QByteArray body = Fuzz::bytes(data, size);
    const VodInfo info = VodInfoReader::read(body);
    // Reading is a pure function of the body.
    if (!(VodInfoReader::read(body) == info)) Fuzz::fail("the same reply read twice differs");
    return 0;
}
