// The server program with the stand-in replay check, for the tests that run whole
// processes (a SIGKILL in a burst of submissions, two servers on one PostgreSQL). It is
// also the stand-in's checker program (checkStandIn) for the tests in this folder.
#include "ServerMain.h"
#include "StandInReplay.h"

int main(int argc, char** argv) {
    zvserver::serveChecksIfAsked(argc, argv, zvtest::checkStandInReplay);
    zvserver::IsolatedVerifier verifier(zvtest::readStandInHeader, zvserver::thisProgram(), zvtest::kStandInRules);
    return zvserver::runServer(argc, argv, verifier);
}
