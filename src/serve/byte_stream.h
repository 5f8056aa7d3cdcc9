// One client connection as the sessions see it: bytes in, bytes out, a
// deadline, and a close; plain TCP or TLS behind it, so the HTTP sessions
// are one piece of code for both.
//
// TLS is a seam of its own, one file per system chosen by CMake: on Linux
// Boost.Asio's SSL streams over Debian's OpenSSL; where the build has no
// OpenSSL (the Windows cross build), tlsSupported() says so and the program
// refuses its TLS options.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace korvan::serve {

class ByteStream {
public:
    using Handler = std::function<void(boost::beast::error_code, std::size_t)>;

    virtual ~ByteStream() = default;
    // Calls ready once the stream may carry bytes (after the TLS handshake).
    virtual void start(std::function<void(boost::beast::error_code)> ready) = 0;
    virtual void readSome(boost::asio::mutable_buffer into, Handler done) = 0;
    // Writes all of bytes, which must live until done is called.
    virtual void write(boost::asio::const_buffer bytes, Handler done) = 0;
    // Every operation begun after this ends with an error by then, and the
    // connection closes.
    // Sets the deadline of the reading and of the writing, whichever is not
    // under way; one under way keeps the deadline it began with.
    virtual void expiresAfter(std::chrono::steady_clock::duration time) = 0;
    virtual void expiresNever() = 0;
    // Tells the client no more is coming; reading goes on.
    virtual void shutdownSend() = 0;
    virtual void close() = 0;
    virtual boost::asio::any_io_executor executor() = 0;
    // The client's address as text, "?" when it is gone.
    virtual std::string peerAddress() = 0;
};

std::unique_ptr<ByteStream> plainStream(boost::asio::ip::tcp::socket socket);

// A server's certificate and key, loaded once for every connection.
class TlsIdentity;

[[nodiscard]] bool tlsSupported();
// Throws std::runtime_error naming what is wrong with the files.
std::shared_ptr<TlsIdentity> loadTlsIdentity(const std::filesystem::path& certificate,
                                             const std::filesystem::path& key);
std::unique_ptr<ByteStream> tlsStream(boost::asio::ip::tcp::socket socket,
                                      const std::shared_ptr<TlsIdentity>& identity);

} // namespace korvan::serve
