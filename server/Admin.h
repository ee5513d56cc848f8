// The operator's subcommands, run beside a live server on the same database:
// `admin` (list, hide, restore, refuse-name, audit) and `backup`.
#pragma once

#include <string>

namespace zvserver {

// True when argv[1] names one of them.
bool isAdminCommand(int argc, char** argv);

// Runs it: exit status 0 when done, 1 when the database refused, 2 for a bad command line
// (each with one sentence on stderr). defaultDatabase is the server's own default.
int runAdminCommand(int argc, char** argv, const std::string& defaultDatabase);

}  // namespace zvserver
