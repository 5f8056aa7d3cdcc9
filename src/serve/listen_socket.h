// How the listening socket shares its address, per system: a restarted
// service must bind again at once, and no other program may bind the same
// address beside it.
#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace korvan::serve {

// Before bind(). Throws boost::system::system_error.
void setListenAddressUse(boost::asio::ip::tcp::acceptor& acceptor);

} // namespace korvan::serve
