// zolga-virade-server: the page and the world high-score table. Started again with
// --serve-checks it is one of its own checkers instead (see CheckerPool).
#include "ServerMain.h"

int main(int argc, char** argv) {
    zvserver::serveChecksIfAsked(argc, argv, zvserver::checkReplayWithGame);
    std::unique_ptr<zvserver::Verifier> verifier = zvserver::makeGameVerifier();
    return zvserver::runServer(argc, argv, *verifier);
}
