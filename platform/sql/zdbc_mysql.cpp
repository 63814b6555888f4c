#include "platform/sql/zdbc.h"
namespace zdbc {
std::unique_ptr<TDriverConnection> ConnectMySQL(const TConnectParams& AParams) {
  TClientLibrary library({"libmariadb.so.3", "libmysqlclient.so.21"}, AParams.LibraryLocation);
  Raise(new EZSQLException("not yet"));
}
}  // namespace zdbc
