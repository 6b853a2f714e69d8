#pragma once

#include <string>

#include <boost/asio/local/stream_protocol.hpp>

// The socket files this process listens on: only its user may connect to them, and each is removed however the
// process ends (its listener closed, exit, quick exit, a fatal signal), but only while its path still names the
// socket that was bound there.
namespace cef::transport::socket_files {

// Binds the open acceptor to a new socket file at path that only this process's user may use, and keeps it for
// removal. Throws std::system_error or std::runtime_error when it cannot.
void bindOwnerOnly(boost::asio::local::stream_protocol::acceptor& acceptor, const std::string& path);

// Removes the socket file bound at path, unless another file has taken its place, and forgets it.
void remove(const std::string& path);

}  // namespace cef::transport::socket_files
