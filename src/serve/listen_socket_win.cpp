// On Windows, SO_REUSEADDR would let another program bind the very port the
// service listens on and take its connections; SO_EXCLUSIVEADDRUSE forbids
// that, and Windows lets a port in TIME_WAIT be bound again without help.
#include "serve/listen_socket.h"

#include <winsock2.h>

namespace korvan::serve {

void setListenAddressUse(boost::asio::ip::tcp::acceptor& acceptor)
{
    using ExclusiveAddressUse = boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
    acceptor.set_option(ExclusiveAddressUse(true));
}

} // namespace korvan::serve
