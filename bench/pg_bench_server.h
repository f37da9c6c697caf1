// A PostgreSQL server of the benchmark's own: tests/e2e/pg_server.py started
// as a child (initdb in a fresh folder, socket there, a free port on
// 127.0.0.1, fsync on), its superuser URI read from its first line; closing
// its standard input stops it and removes its folder.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace bench {

class PgBenchServer {
 public:
  // False with the reason when no server could be started.
  bool Start(const std::string& script, std::string& reason) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
      reason = "pipe failed";
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string python = "/usr/bin/python3", fsync = "--fsync";
    char* argv[] = {python.data(), const_cast<char*>(script.c_str()), fsync.data(), nullptr};
    const int rc = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    if (rc != 0) {
      close(out[0]);
      reason = "python3 could not be started";
      pid_ = -1;
      return false;
    }
    FILE* lines = fdopen(out[0], "r");
    char line[512] = {};
    const bool got = lines && std::fgets(line, sizeof line, lines);
    if (lines) std::fclose(lines);
    uri_ = line;
    while (!uri_.empty() && (uri_.back() == '\n' || uri_.back() == '\r')) uri_.pop_back();
    if (!got || uri_.rfind("postgresql://", 0) != 0) {
      reason = "the test server did not start";
      return false;
    }
    return true;
  }
  // The superuser's URI of database `database`.
  std::string Uri(const std::string& database) const {
    return uri_.substr(0, uri_.rfind('/') + 1) + database;
  }
  ~PgBenchServer() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string uri_;
};

}  // namespace bench
