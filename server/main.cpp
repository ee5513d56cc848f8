// zolga-virade-server: the page and the world high-score table.
#include "ServerMain.h"

int main(int argc, char** argv) {
    std::unique_ptr<zvserver::Verifier> verifier = zvserver::makeGameVerifier();
    return zvserver::runServer(argc, argv, *verifier);
}
