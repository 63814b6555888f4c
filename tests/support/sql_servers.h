// Database servers that the SQL tests start for themselves on 127.0.0.1,
// each on a free port with its data and socket folders in a temporary
// folder of its own, and stop when their object goes: PostgreSQL (initdb
// and pg_ctl), MariaDB (mariadb-install-db and mariadbd) and Firebird (its
// own configuration and user database; the same folder serves the client
// library's embedded engine).  Under root PostgreSQL and MariaDB run as the
// servers' own users.  A server that does not start fails
// the test that asked for it, loudly.
#pragma once

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/test_servers.h"

namespace sql_servers {

using test_support::RunCommand;
using test_support::ShellQuote;
using test_support::TTempDir;

inline bool IsRoot() { return getuid() == 0; }

// ACommand run as AUser when the test runs as root (the servers refuse to
// run as root), else as it is.
inline std::string AsUser(const std::string& AUser, const std::string& ACommand) {
  return IsRoot() ? "runuser -u " + AUser + " -- sh -c " + ShellQuote(ACommand) : ACommand;
}

// Gives the folder to AUser when the test runs as root.
inline void GiveFolder(const std::string& AUser, const std::string& AFolder) {
  if (!IsRoot()) return;
  chmod(AFolder.c_str(), 0755);
  RunCommand("chown -R " + AUser + " " + ShellQuote(AFolder));
}

// The first PostgreSQL bin folder there is.
inline std::string PostgresBin() {
  std::string best;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error))
    if (std::filesystem::exists(entry.path() / "bin" / "pg_ctl")) best = (entry.path() / "bin").string();
  return best;
}

// A PostgreSQL server of its own: superuser "varnel" with the password
// "secret", password authentication on 127.0.0.1.
class TPostgres {
 public:
  TPostgres() {
    const std::string bin = PostgresBin();
    if (bin.empty()) {
      ADD_FAILURE() << "PostgreSQL is not installed (scripts/setup.sh installs it)";
      return;
    }
    FBin = bin;
    FPort = test_servers::FreePort();
    GiveFolder("postgres", FDir.Path());
    std::ofstream(FDir.File("pw")) << "secret\n";
    GiveFolder("postgres", FDir.Path());
    int status = 0;
    const std::string log = RunCommand(
        AsUser("postgres", bin + "/initdb -D " + FDir.File("data") + " -U varnel --pwfile=" + FDir.File("pw") +
                               " -A scram-sha-256 -E UTF8 --locale=C.UTF-8 >" + FDir.File("initdb.log") + " 2>&1"),
        &status);
    if (status != 0) {
      ADD_FAILURE() << "initdb failed: " << test_support::ReadFileBytes(FDir.File("initdb.log"));
      return;
    }
    std::filesystem::create_directories(FDir.File("sock"));
    GiveFolder("postgres", FDir.Path());
    const std::string options = "-p " + std::to_string(FPort) + " -k " + FDir.File("sock") +
                                " -c listen_addresses=127.0.0.1 -c fsync=off -c max_prepared_transactions=5";
    RunCommand(AsUser("postgres", bin + "/pg_ctl -D " + FDir.File("data") + " -l " + FDir.File("server.log") +
                                      " -w -t 60 -o " + ShellQuote(options) + " start >/dev/null 2>&1"),
               &status);
    if (status != 0) {
      ADD_FAILURE() << "PostgreSQL did not start: " << test_support::ReadFileBytes(FDir.File("server.log"));
      return;
    }
    FRunning = true;
  }
  ~TPostgres() {
    if (FRunning)
      RunCommand(AsUser("postgres", FBin + "/pg_ctl -D " + FDir.File("data") + " -m immediate -w stop >/dev/null 2>&1"));
  }
  TPostgres(const TPostgres&) = delete;
  TPostgres& operator=(const TPostgres&) = delete;

  bool Running() const { return FRunning; }
  int Port() const { return FPort; }
  // Runs psql on database ADatabase with one command; its unaligned output.
  std::string Psql(const std::string& ADatabase, const std::string& ACommand) const {
    return RunCommand(ClientCommand(ADatabase) + " -c " + ShellQuote(ACommand) + " 2>&1");
  }
  // The shell command of psql on database ADatabase, which reads its
  // commands from its input (another program, for the scripts).
  std::string ClientCommand(const std::string& ADatabase) const {
    return "PGPASSWORD=secret " + FBin + "/psql -X -q -At -h 127.0.0.1 -p " + std::to_string(FPort) +
           " -U varnel -d " + ADatabase;
  }
  // A new empty database.
  void CreateDatabase(const std::string& AName) const { Psql("postgres", "create database " + AName); }

 private:
  TTempDir FDir;
  std::string FBin;
  int FPort = 0;
  bool FRunning = false;
};

// A MariaDB server of its own: user "varnel" with the password "secret"
// from 127.0.0.1, all rights.
class TMariaDB {
 public:
  TMariaDB() {
    FPort = test_servers::FreePort();
    const std::string user = IsRoot() ? "mysql" : std::string(getpwuid(getuid())->pw_name);
    GiveFolder("mysql", FDir.Path());
    int status = 0;
    RunCommand(AsUser(user, "mariadb-install-db --no-defaults --auth-root-authentication-method=normal --datadir=" +
                                FDir.File("data") + " >" + FDir.File("install.log") + " 2>&1"),
               &status);
    if (status != 0) {
      ADD_FAILURE() << "mariadb-install-db failed: " << test_support::ReadFileBytes(FDir.File("install.log"));
      return;
    }
    FSocket = FDir.File("mysql.sock");
    FPid = fork();
    if (FPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const std::string command =
          "exec mariadbd --no-defaults --datadir=" + FDir.File("data") + " --socket=" + FSocket +
          " --port=" + std::to_string(FPort) + " --bind-address=127.0.0.1 --pid-file=" + FDir.File("mariadb.pid") +
          " --skip-log-bin --innodb-buffer-pool-size=32M --innodb-log-file-size=16M --character-set-server=utf8mb4"
          " --collation-server=utf8mb4_general_ci >" + FDir.File("server.log") + " 2>&1";
      if (IsRoot())
        execl("/usr/sbin/runuser", "runuser", "-u", "mysql", "--", "sh", "-c", command.c_str(),
              static_cast<char*>(nullptr));
      else
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 600 && !FRunning; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      RunCommand("mariadb --no-defaults -S " + FSocket + " -uroot -e 'select 1' >/dev/null 2>&1", &status);
      FRunning = status == 0;
    }
    if (!FRunning) {
      ADD_FAILURE() << "MariaDB did not start: " << test_support::ReadFileBytes(FDir.File("server.log"));
      return;
    }
    RunCommand("mariadb --no-defaults -S " + FSocket +
               " -uroot -e \"create user 'varnel'@'127.0.0.1' identified by 'secret'; grant all on *.* to "
               "'varnel'@'127.0.0.1' with grant option\"");
  }
  ~TMariaDB() {
    if (FPid > 0) {
      // The server itself (runuser stays in between under root).
      const std::string pid = test_support::ReadFileBytes(FDir.File("mariadb.pid"));
      if (std::atoi(pid.c_str()) > 0) kill(std::atoi(pid.c_str()), SIGTERM);
      else kill(FPid, SIGTERM);
      for (int i = 0; i < 100; ++i) {
        if (waitpid(FPid, nullptr, WNOHANG) == FPid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }
  TMariaDB(const TMariaDB&) = delete;
  TMariaDB& operator=(const TMariaDB&) = delete;

  bool Running() const { return FRunning; }
  int Port() const { return FPort; }
  // Runs the mariadb client on database ADatabase with one command; its
  // output without column names.
  std::string Client(const std::string& ADatabase, const std::string& ACommand) const {
    return RunCommand(ClientCommand(ADatabase) + " -e " + ShellQuote(ACommand) + " 2>&1");
  }
  // The shell command of the mariadb client on database ADatabase, which
  // reads its commands from its input.
  std::string ClientCommand(const std::string& ADatabase) const {
    return "mariadb --no-defaults -S " + FSocket + " -uroot -N -B " + ADatabase;
  }
  void CreateDatabase(const std::string& AName) const {
    Client("", "create database " + AName + " character set utf8mb4");
  }

 private:
  TTempDir FDir;
  std::string FSocket;
  pid_t FPid = -1;
  int FPort = 0;
  bool FRunning = false;
};

// A Firebird server of its own (one process for each connection, so that
// one can be killed): user SYSDBA with the password "secret" over
// 127.0.0.1.  Env() is the environment of the programs that use it or its
// embedded engine (configuration and lock folder).
class TFirebird {
 public:
  TFirebird() {
    FPort = test_servers::FreePort();
    std::filesystem::create_directories(FDir.File("lock"));
    std::ofstream(FDir.File("firebird.conf"))
        << "RemoteServicePort = " << FPort << "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = "
        << FDir.File("security.fdb")
        << "\nServerMode = Classic\nUserManager = Srp\nAuthServer = Srp\nAuthClient = Srp, Legacy_Auth\n"
           "DeadlockTimeout = 1\n"
           "IpcName = varnel"
        << FPort << "\n";
    int status = 0;
    const std::string log = Isql("", "create database '" + FDir.File("security.fdb") +
                                         "' user 'SYSDBA'; create or alter user SYSDBA password 'secret' using "
                                         "plugin Srp; commit;",
                                 &status);
    if (status != 0) {
      ADD_FAILURE() << "the Firebird user database was not made: " << log;
      return;
    }
    FPid = fork();
    if (FPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setpgid(0, 0);
      const std::string command = Exports() + "exec /usr/sbin/firebird >" + FDir.File("server.log") + " 2>&1";
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 300 && !FRunning; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      FRunning = test_servers::Listening(FPort);
    }
    if (!FRunning) ADD_FAILURE() << "Firebird did not start: " << test_support::ReadFileBytes(FDir.File("server.log"));
  }
  ~TFirebird() {
    if (FPid <= 0) return;
    kill(-FPid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(FPid, nullptr, WNOHANG) == FPid) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  TFirebird(const TFirebird&) = delete;
  TFirebird& operator=(const TFirebird&) = delete;

  bool Running() const { return FRunning; }
  int Port() const { return FPort; }
  const std::string& Folder() const { return FDir.Path(); }
  std::map<std::string, std::string> Env() const {
    return {{"FIREBIRD", FDir.Path()}, {"FIREBIRD_LOCK", FDir.File("lock")}};
  }
  // A database file of the folder, through the server.
  std::string Remote(const std::string& AName) const {
    return "127.0.0.1/" + std::to_string(FPort) + ":" + FDir.File(AName);
  }
  // Runs isql-fb with ACommands (on database ADatabase, a path or a remote
  // name, as SYSDBA; without one the commands name it themselves); its
  // output, without column titles.
  std::string Isql(const std::string& ADatabase, const std::string& ACommands, int* AStatus = nullptr) const {
    const std::string input = FDir.Write("isql.sql", "set heading off;\n" + ACommands + "\n");
    return RunCommand(Exports() + "isql-fb -q -user SYSDBA -password secret -i " + ShellQuote(input) + " " +
                          (ADatabase.empty() ? std::string() : ShellQuote(ADatabase)) + " 2>&1",
                      AStatus);
  }
  // The shell command of isql-fb on database ADatabase (a path or a
  // remote name), which reads its commands from its input.
  std::string ClientCommand(const std::string& ADatabase) const {
    return Exports() + "isql-fb -q -user SYSDBA -password secret " + ShellQuote(ADatabase);
  }
  // What isql-fb -x extracts of a database (a path or a remote name).
  std::string IsqlExtract(const std::string& ADatabase) const {
    return RunCommand(Exports() + "isql-fb -x -user SYSDBA -password secret " + ShellQuote(ADatabase) + " 2>&1");
  }
  // A new empty database file of the folder (character set UTF8).
  void CreateDatabase(const std::string& AName) const {
    Isql("", "create database '" + Remote(AName) + "' user 'SYSDBA' password 'secret' default character set UTF8;");
  }

 private:
  std::string Exports() const {
    return "FIREBIRD=" + ShellQuote(FDir.Path()) + " FIREBIRD_LOCK=" + ShellQuote(FDir.File("lock")) + " ";
  }
  TTempDir FDir;
  pid_t FPid = -1;
  int FPort = 0;
  bool FRunning = false;
};

// The small TDS server of tests/support/fake_tds.py (no SQL Server runs on
// this system): user "varnel" with the password "secret" on 127.0.0.1, its
// tables and its log of statement texts (Statements()) in a folder of its
// own.  Every connection is served by a process of its own, whose id is the
// connection's @@spid.
class TFakeTds {
 public:
  TFakeTds() {
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    const std::string script = std::string(TestDir()) + "/support/fake_tds.py";
    FPid = fork();
    if (FPid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      setpgid(0, 0);
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      execl(test_servers::Python(), test_servers::Python(), script.c_str(), FDir.Path().c_str(), "varnel", "secret",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[64] = {};
    if (!out || !fgets(line, sizeof line, out)) ADD_FAILURE() << "the TDS test server did not start";
    FPort = std::atoi(line);
    if (out) fclose(out);
  }
  ~TFakeTds() {
    if (FPid <= 0) return;
    kill(-FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  TFakeTds(const TFakeTds&) = delete;
  TFakeTds& operator=(const TFakeTds&) = delete;

  bool Running() const { return FPort > 0; }
  int Port() const { return FPort; }
  // Every statement text the server was sent, one a line.
  std::string Statements() const { return test_support::ReadFileBytes(FDir.File("statements.log")); }

 private:
  TTempDir FDir;
  pid_t FPid = -1;
  int FPort = 0;
};

}  // namespace sql_servers
