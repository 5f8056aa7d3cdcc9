// TLS over Boost.Asio's SSL streams and the system's OpenSSL: TLS 1.2 and
// later only, the certificate chain and key read once from PEM files. A key
// that others may read is refused as the token file is: it is the secret
// that keeps the token from crossing the network in the clear.
#include "serve/byte_stream.h"
#include "serve/secret_file.h"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <stdexcept>

namespace korvan::serve {

class TlsIdentity {
public:
    boost::asio::ssl::context context { boost::asio::ssl::context::tls_server };
};

namespace {

namespace ssl = boost::asio::ssl;

class TlsStream final : public ByteStream {
public:
    TlsStream(boost::asio::ip::tcp::socket socket, std::shared_ptr<TlsIdentity> identity)
        : identity_(std::move(identity))
        , stream_(std::move(socket), identity_->context)
    {
    }

    void start(std::function<void(boost::beast::error_code)> ready) override
    {
        stream_.async_handshake(ssl::stream_base::server, std::move(ready));
    }
    void readSome(boost::asio::mutable_buffer into, Handler done) override
    {
        stream_.async_read_some(into, std::move(done));
    }
    void write(boost::asio::const_buffer bytes, Handler done) override
    {
        boost::asio::async_write(stream_, bytes, std::move(done));
    }
    void expiresAfter(std::chrono::steady_clock::duration time) override
    {
        boost::beast::get_lowest_layer(stream_).expires_after(time);
    }
    void expiresNever() override { boost::beast::get_lowest_layer(stream_).expires_never(); }
    // No close_notify exchange: a client that never answers it would hold
    // the connection, and every answer carries its length.
    void shutdownSend() override
    {
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(stream_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    }
    void close() override { boost::beast::get_lowest_layer(stream_).close(); }
    boost::asio::any_io_executor executor() override { return stream_.get_executor(); }
    std::string peerAddress() override
    {
        boost::beast::error_code error;
        const auto peer = boost::beast::get_lowest_layer(stream_).socket().remote_endpoint(error);
        return error ? "?" : peer.address().to_string();
    }

private:
    std::shared_ptr<TlsIdentity> identity_;
    boost::beast::ssl_stream<boost::beast::tcp_stream> stream_;
};

} // namespace

bool tlsSupported() { return true; }

std::shared_ptr<TlsIdentity> loadTlsIdentity(const std::filesystem::path& certificate, const std::filesystem::path& key)
{
    requirePrivateFile(key, "the TLS key");
    auto identity = std::make_shared<TlsIdentity>();
    auto& context = identity->context;
    context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3
                        | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    boost::system::error_code error;
    context.use_certificate_chain_file(certificate.string(), error);
    if (error)
        throw std::runtime_error("cannot use the TLS certificate " + certificate.string() + ": " + error.message());
    context.use_private_key_file(key.string(), ssl::context::pem, error);
    if (error)
        throw std::runtime_error("cannot use the TLS key " + key.string() + ": " + error.message());
    if (SSL_CTX_check_private_key(context.native_handle()) != 1)
        throw std::runtime_error("the TLS key " + key.string() + " does not belong to the certificate "
                                 + certificate.string());
    return identity;
}

std::unique_ptr<ByteStream> tlsStream(boost::asio::ip::tcp::socket socket, const std::shared_ptr<TlsIdentity>& identity)
{
    return std::make_unique<TlsStream>(std::move(socket), identity);
}

} // namespace korvan::serve
