/*
 * Creates a throwaway certificate authority and a server certificate for the loopback addresses,
 * and writes them as PEM files for a TLS server and its clients. Keys and certificates are built
 * in memory first, extended, signed and only then encoded and written. The authority's private key
 * is never written and is freed when the call ends, so nothing more can be signed with it later.
 * Each call makes a new authority, and clients must then trust the new ca.pem. Every failure is
 * thrown as std::runtime_error.
 */
#include "backend/gateway/TlsFiles.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace brevanto::backend {
namespace {

// One deleter with an overload per OpenSSL type, so the three pointer aliases can share it.
struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

// Adds the oldest error in OpenSSL's queue for this thread, if there is one.
[[noreturn]] void fail(const std::string& what) {
  unsigned long e = ERR_get_error();
  char text[256] = {};
  if (e) ERR_error_string_n(e, text, sizeof text);
  throw std::runtime_error("tls: " + what + (e ? std::string(": ") + text : std::string()));
}

Key newKey() {
  Key k(EVP_EC_gen("P-256"));
  if (!k) fail("cannot make a key");
  return k;
}

// The subject's public key must be set before, because the "hash" key identifier is computed from
// it. OpenSSL copies the extension into the certificate, so ours is freed whether or not adding it
// worked.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) fail(std::string("cannot make extension ") + OBJ_nid2sn(nid));
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  if (!ok) fail("cannot add an extension");
}

// Returns an unsigned certificate; the caller adds extensions and signs. A null issuer makes it
// name itself as issuer.
Cert newCert(const char* commonName, EVP_PKEY* key, X509* issuer, int validDays) {
  Cert c(X509_new());
  if (!c) fail("cannot make a certificate");
  // The field counts from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(c.get(), 2);
  // A random 64-bit serial: a client never sees two certificates alike.
  BIGNUM* serial = BN_new();
  if (!serial || BN_rand(serial, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(c.get()))) {
    BN_free(serial);
    fail("cannot make a serial number");
  }
  BN_free(serial);
  // A little in the past, so a clock a minute behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
  // The cast comes before the multiplication, since the seconds of more than 24855 days do not fit
  // a 32-bit int.
  X509_gmtime_adj(X509_getm_notAfter(c.get()), static_cast<long>(validDays) * 86400);
  X509_NAME* name = X509_get_subject_name(c.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Brevanto stand-in"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(c.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(c.get(), key);
  return c;
}

// Writes a temporary file beside the target, syncs it and renames it, so a reader finds the old
// content or the complete new one. A short write counts as failure.
void writeFile(const std::string& path, const std::string& text, mode_t mode) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) throw std::runtime_error("tls: cannot write " + tmp + ": " + std::strerror(errno));
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  // close stands first so that it runs even after a failed write.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    throw std::runtime_error("tls: cannot write " + path + ": " + std::strerror(errno));
  }
}

std::string pem(X509* cert) {
  Bio b(BIO_new(BIO_s_mem()));
  if (!b || PEM_write_bio_X509(b.get(), cert) != 1) fail("cannot encode a certificate");
  char* data = nullptr;
  long n = BIO_get_mem_data(b.get(), &data);
  // The data belongs to the BIO, so it is copied before b is freed.
  return std::string(data, static_cast<size_t>(n));
}

std::string pem(EVP_PKEY* key) {
  Bio b(BIO_new(BIO_s_mem()));
  // No cipher is given, so the key is written unencrypted; the caller restricts the file mode.
  if (!b || PEM_write_bio_PrivateKey(b.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    fail("cannot encode a key");
  }
  char* data = nullptr;
  long n = BIO_get_mem_data(b.get(), &data);
  return std::string(data, static_cast<size_t>(n));
}

}  // namespace

void writeLoopbackCertificates(const std::string& dir, int validDays) {
  // Only the last directory is created, and an existing one keeps its permissions.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("tls: cannot make " + dir + ": " + std::strerror(errno));
  }
  Key caKey = newKey();
  Cert ca = newCert("Brevanto stand-in CA", caKey.get(), nullptr, validDays);
  // pathlen:0 lets this authority sign end certificates but no further authorities.
  addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers the extensions.
  if (X509_sign(ca.get(), caKey.get(), EVP_sha256()) <= 0) fail("cannot sign the authority");

  Key key = newKey();
  Cert leaf = newCert("127.0.0.1", key.get(), ca.get(), validDays);
  addExtension(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  // Clients check the address they connect to against these names. "IP:::1" is the prefix "IP:"
  // followed by the IPv6 address ::1.
  addExtension(leaf.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
  addExtension(leaf.get(), ca.get(), NID_subject_key_identifier, "hash");
  // Copied from the authority's own key identifier, which therefore has to be added first.
  addExtension(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
  if (X509_sign(leaf.get(), caKey.get(), EVP_sha256()) <= 0) fail("cannot sign the server certificate");

  const std::string caPem = pem(ca.get());
  writeFile(dir + "/key.pem", pem(key.get()), 0600);
  // The server certificate comes first and its issuer after it, the order TLS servers expect in a
  // chain file.
  writeFile(dir + "/cert.pem", pem(leaf.get()) + caPem, 0644);
  writeFile(dir + "/ca.pem", caPem, 0644);
}

}  // namespace brevanto::backend
