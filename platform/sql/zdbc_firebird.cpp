#include "platform/sql/zdbc.h"
namespace zdbc {
std::unique_ptr<TDriverConnection> ConnectFirebird(const TConnectParams& AParams) {
  TClientLibrary library({"libfbclient.so.2", "libfbclient.so"}, AParams.LibraryLocation);
  Raise(new EZSQLException("not yet"));
}
}  // namespace zdbc
