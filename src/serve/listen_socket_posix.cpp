// SO_REUSEADDR lets the service bind while the last run's connections are
// in TIME_WAIT; on POSIX systems it does not let another program bind a
// port that is being listened on.
#include "serve/listen_socket.h"

namespace korvan::serve {

void setListenAddressUse(boost::asio::ip::tcp::acceptor& acceptor)
{
    acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
}

} // namespace korvan::serve
