// The host's IBStream seen as the engine's byte streams for saving and loading state.
#pragma once

#include "engine/byte_stream.h"
#include "plugin/mv/stream.h"

namespace tlvst {

// A call succeeds only when the host answers kResultOk; the byte count is what the host reports.
class HostInputStream final : public tl::InputStream {
  public:
    explicit HostInputStream(mv::Stream& stream) : host(stream) {}
    bool read(void* data, std::int32_t size, std::int32_t& delivered) override;

  private:
    mv::Stream& host;
};

class HostOutputStream final : public tl::OutputStream {
  public:
    explicit HostOutputStream(mv::Stream& stream) : host(stream) {}
    bool write(const void* data, std::int32_t size, std::int32_t& accepted) override;

  private:
    mv::Stream& host;
};

}  // namespace tlvst
