#pragma once
// Certificates for serving the stand-in over TLS on loopback, made fresh for
// a run: nothing of the kind is kept in the repository.
#include <string>

namespace brevanto::backend {

// Writes into `dir` (made when missing):
//   ca.pem    a new certificate authority, the file a client trusts
//   cert.pem  a server certificate for 127.0.0.1, ::1 and localhost, then the CA
//   key.pem   the server key, mode 0600
// The authority's own key is never written, so it signs nothing else.
// Throws std::runtime_error with the cause.
void writeLoopbackCertificates(const std::string& dir, int validDays = 30);

}  // namespace brevanto::backend
