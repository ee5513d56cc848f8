// The server program with the stand-in replay check, for the tests that run whole
// processes (a SIGKILL in a burst of submissions, two servers on one PostgreSQL).
#include "ServerMain.h"
#include "StandInReplay.h"

int main(int argc, char** argv) {
    zvserver::IsolatedVerifier verifier(zvtest::readStandInHeader, zvtest::checkStandIn, zvtest::kStandInRules);
    return zvserver::runServer(argc, argv, verifier);
}
