// What the Firebird driver gives beyond every driver's connection, for the
// Firebird components (platform/ibx): the connection's database
// information and the statement's kind and plan, the creation of a
// database and the service manager.
#pragma once

#include <memory>
#include <string>

#include "platform/sql/zdbc.h"

namespace zdbc {

// A prepared Firebird statement.
class TFirebirdStatement : public TStatement {
 public:
  // The server's kind of statement (isc_info_sql_stmt_*; 0 when unknown).
  virtual Integer Kind() = 0;
  // The server's plan of the statement (empty when it gives none).
  virtual AnsiString Plan() = 0;
};

// A Firebird attachment.
class TFirebirdConnection : public TDriverConnection {
 public:
  // A prepared statement (Prepare, with the Firebird statement's own
  // questions).
  virtual std::unique_ptr<TFirebirdStatement> PrepareStatement(const AnsiString& ASQL) = 0;
  // A numeric item of the server's information on the database
  // (isc_info_*).
  virtual Int64 DatabaseInfo(Integer AItem) = 0;
  // The bytes of an item of that information that is no number (the
  // per-table counters).
  virtual AnsiString DatabaseInfoBytes(Integer AItem) = 0;
  // Drops the database of the connection, which then is closed.
  virtual void DropDatabase() = 0;
};

// A connection to a Firebird database, whatever the protocol name.
std::unique_ptr<TFirebirdConnection> ConnectFirebird(const TConnectParams& AParams);

// Creates a Firebird database (AParams.Database: "host/port:path" or a
// path) with the user, password and default character set given (UTF8
// when empty) and a page size when APageSize > 0.  The values are sent
// as quoted literals of the creating statement, never as SQL of their own.
void CreateFirebirdDatabase(const TConnectParams& AParams, const AnsiString& ACharSet, Integer APageSize);

// Firebird's service manager ("host/port:service_mgr" or "service_mgr"):
// an attachment that starts service actions from their request blocks and
// queries what they answer.  Errors raise EZSQLException with the codes.
class TFirebirdService {
 public:
  virtual ~TFirebirdService() = default;
  // Starts an action (its request block, the action's tag first).
  virtual void Start(const std::string& ARequest) = 0;
  // The answer to the items of AReceive (isc_info_svc_*), raw.
  virtual std::string Query(const std::string& AReceive, std::size_t ABufferSize) = 0;
};
std::unique_ptr<TFirebirdService> AttachFirebirdService(const AnsiString& AServiceName, const AnsiString& AUser,
                                                        const AnsiString& APassword,
                                                        const AnsiString& ALibraryLocation);

}  // namespace zdbc
