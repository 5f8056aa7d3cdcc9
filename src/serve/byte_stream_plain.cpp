// A plain TCP connection, over Beast's tcp_stream for its deadlines.
#include "serve/byte_stream.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>

namespace korvan::serve {

namespace {

class PlainStream final : public ByteStream {
public:
    explicit PlainStream(boost::asio::ip::tcp::socket socket)
        : stream_(std::move(socket))
    {
    }

    void start(std::function<void(boost::beast::error_code)> ready) override
    {
        // Plain TCP has nothing to negotiate, yet ready is posted rather than called here, so it
        // never runs inside start and the caller can finish its own setup first.
        boost::asio::post(stream_.get_executor(), [ready = std::move(ready)] { ready({}); });
    }
    void readSome(boost::asio::mutable_buffer into, Handler done) override
    {
        stream_.async_read_some(into, std::move(done));
    }
    void write(boost::asio::const_buffer bytes, Handler done) override
    {
        // done runs once, after the whole buffer is written or an error ends it, while readSome
        // may finish with fewer bytes than fit. The memory behind bytes must stay alive until
        // then.
        boost::asio::async_write(stream_, bytes, std::move(done));
    }
    void expiresAfter(std::chrono::steady_clock::duration time) override { stream_.expires_after(time); }
    void expiresNever() override { stream_.expires_never(); }
    void shutdownSend() override
    {
        boost::beast::error_code ignored;
        // An already closed or reset socket only fills the error code, so close() can call this in
        // any state.
        stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    }
    void close() override
    {
        shutdownSend();
        stream_.close();
    }
    boost::asio::any_io_executor executor() override { return stream_.get_executor(); }
    std::string peerAddress() override
    {
        boost::beast::error_code error;
        // With an error code, a peer that has already gone yields "?" instead of an exception.
        const auto peer = stream_.socket().remote_endpoint(error);
        return error ? "?" : peer.address().to_string();
    }

private:
    boost::beast::tcp_stream stream_;
};

} // namespace

std::unique_ptr<ByteStream> plainStream(boost::asio::ip::tcp::socket socket)
{
    return std::make_unique<PlainStream>(std::move(socket));
}

} // namespace korvan::serve
