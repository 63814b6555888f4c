// The FreeTDS driver (Microsoft SQL Server and Sybase through libsybdb).
#include "platform/sql/zdbc.h"

namespace zdbc {

std::unique_ptr<TDriverConnection> ConnectTDS(const TConnectParams& AParams) {
  // The library must be there before anything else is said.
  TClientLibrary library({"libsybdb.so.5", "libsybdb.so"}, AParams.LibraryLocation);
  Raise(new EZSQLException("The protocol " + AParams.Protocol + " is not supported by this machine"));
}

}  // namespace zdbc
