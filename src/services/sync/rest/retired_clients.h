#pragma once
// Clients that are let go while their calls still end. An aborted call finishes in a later
// turn of the loop through a reply its client owns, so the client must live until then; and a
// program must let those turns come before it ends: a client's network thread still working
// while the process exits reads what the exit has already freed.
#include <memory>

namespace cloud {

class FirebaseRest;

// Ends the client's calls in flight and keeps it until they have resumed with their failure,
// and its writes let finish (FirebaseRest::OnClose) until they have ended.
void retire(std::shared_ptr<FirebaseRest> client);

// Runs the event loop until no client is left or maxMs have passed; false when some remain.
// Programs and test fixtures call it before their application object ends.
bool letClientsEnd(int maxMs);

}  // namespace cloud
