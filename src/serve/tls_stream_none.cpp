// A build without OpenSSL (the Windows cross build: Debian has none for
// mingw-w64) serves plain HTTP only; the program says so when asked for TLS.
#include "serve/byte_stream.h"

#include <stdexcept>

namespace korvan::serve {

class TlsIdentity { };

bool tlsSupported() { return false; }

std::shared_ptr<TlsIdentity> loadTlsIdentity(const std::filesystem::path&, const std::filesystem::path&)
{
    throw std::runtime_error("this build of korvan-serve has no TLS");
}

std::unique_ptr<ByteStream> tlsStream(boost::asio::ip::tcp::socket socket, const std::shared_ptr<TlsIdentity>&)
{
    return plainStream(std::move(socket));
}

} // namespace korvan::serve
