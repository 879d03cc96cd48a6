// brevanto-backend: the local stand-in of the hosted backend.
//
//   brevanto-backend serve --config FILE [--instance-file FILE] [--port N]
//   brevanto-backend init-config --out FILE --dir DATA_DIR [--port N] [--tls TLS_DIR] [--set key=json]...
//   brevanto-backend catalog-sql FILE   (prints a psql script that loads a seed catalogue)
//   brevanto-backend make-tls --dir DIR (a new CA and loopback server certificate, see TlsFiles.h)
#include "backend/gateway/Catalog.h"
#include "backend/gateway/Config.h"
#include "backend/gateway/Gateway.h"
#include "backend/gateway/TlsFiles.h"

#include <sodium.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <iostream>
#include <memory>
#include <unistd.h>

using namespace brevanto::backend;

namespace {

// The one link between the signal handler and the server: serve() sets it once the Gateway exists
// and clears it when run() has returned. A handler gets no argument but the signal number, so the
// pointer has to be global.
Gateway* running = nullptr;

void onSignal(int) {
  // The null test covers a signal that comes after serve() has cleared the pointer.
  if (running) running->stop();
}

// Writes `text` to `path` with mode 0600, replacing it atomically.
bool writePrivate(const std::string& path, const std::string& text) {
  // The temporary file lies beside the target, so both are on one file system, which rename()
  // needs.
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  // A short write counts as a failure. fsync() comes before the rename, so the final name never
  // points to content that has not reached the disk.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  // close() stands first in the expression so that it runs even when the write failed.
  ok = ::close(fd) == 0 && ok;
  return ok && ::rename(tmp.c_str(), path.c_str()) == 0;
}

int usage() {
  // Goes to stderr, as stdout may be piped into psql by catalog-sql.
  std::fprintf(stderr,
               "usage: brevanto-backend serve --config FILE [--instance-file FILE] [--port N]\n"
               "       brevanto-backend init-config --out FILE --dir DATA_DIR [--port N] [--tls TLS_DIR] [--set key=json]...\n"
               "       brevanto-backend catalog-sql FILE\n"
               "       brevanto-backend make-tls --dir DIR\n");
  // Exit code 2 marks a mistake on the command line, 1 a command that failed at its work.
  return 2;
}

// Builds the configuration in layers: generated defaults, then the TLS paths, then each --set in
// the order given, so a later one wins. The file is written only after all of them have been
// accepted.
int initConfig(int argc, char** argv) {
  std::string out, dir, tlsDir;
  int port = 54321;
  std::vector<std::string> sets;
  // argv[1] is the command, so options start at 2 and are read as pairs of name and value.
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    if (k == "--out") out = argv[i + 1];
    else if (k == "--dir") dir = argv[i + 1];
    else if (k == "--port") port = std::atoi(argv[i + 1]);
    else if (k == "--set") sets.push_back(argv[i + 1]);
    else if (k == "--tls") tlsDir = argv[i + 1];
    else return usage();
  }
  if (out.empty() || dir.empty()) return usage();
  nlohmann::json j = Config::generate(dir, port);
  // These are the names writeLoopbackCertificates() uses. Only the paths are stored here; make-tls
  // creates the files.
  if (!tlsDir.empty()) {
    j["tls_cert_file"] = tlsDir + "/cert.pem";
    j["tls_key_file"] = tlsDir + "/key.pem";
  }
  for (auto& s : sets) {
    // The first '=' splits the pair, so the value may itself contain more of them.
    auto eq = s.find('=');
    if (eq == std::string::npos) return usage();
    std::string key = s.substr(0, eq);
    // With exceptions turned off, a syntax error gives a discarded value. Text needs its own JSON
    // quotes: name="abc" is accepted, name=abc is refused.
    auto value = nlohmann::json::parse(s.substr(eq + 1), nullptr, false);
    if (value.is_discarded()) {
      std::fprintf(stderr, "brevanto-backend: value of %s is not JSON\n", key.c_str());
      return 2;
    }
    // A dotted key becomes a JSON pointer: a.b=3 turns into /a/b and stores the number 3. Object
    // levels that do not exist yet are created by the assignment.
    std::string pointer = "/" + key;
    for (auto& ch : pointer) if (ch == '.') ch = '/';
    j[nlohmann::json::json_pointer(pointer)] = value;
  }
  if (!writePrivate(out, j.dump(2) + "\n")) {
    std::fprintf(stderr, "brevanto-backend: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}

// The script goes out only when the whole catalogue is sound.
int catalogSql(int argc, char** argv) {
  if (argc != 3) return usage();
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "brevanto-backend: cannot read %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    // The script is complete in memory before the first byte is printed, so a CatalogError leaves
    // stdout empty and psql gets no half of a catalogue.
    std::string script = catalogScript(text);
    std::fwrite(script.data(), 1, script.size(), stdout);
    // Flushing here turns a failure to write out the buffered rest into exit code 1, instead of
    // losing it at process end.
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const CatalogError& e) {
    std::fprintf(stderr, "brevanto-backend: %s: %s\n", argv[2], e.what());
    return 1;
  }
}

int makeTls(int argc, char** argv) {
  if (argc != 4 || std::string(argv[2]) != "--dir") return usage();
  try {
    // No second argument, so the certificates are valid for the default 30 days.
    writeLoopbackCertificates(argv[3]);
    return 0;
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "brevanto-backend: %s\n", e.what());
    return 1;
  }
}

int serve(int argc, char** argv) {
  std::string configPath, instanceFile;
  int port = -1;  // from the configuration
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    if (k == "--config") configPath = argv[i + 1];
    else if (k == "--instance-file") instanceFile = argv[i + 1];
    else if (k == "--port") port = std::atoi(argv[i + 1]);
    else return usage();
  }
  if (configPath.empty()) return usage();
  Config config;
  try {
    config = Config::load(configPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brevanto-backend: %s\n", e.what());
    return 1;
  }
  // Only a value from 0 to 65535 replaces the configured port; the initial -1 falls outside and
  // leaves it alone.
  if (port >= 0 && port <= 65535) config.listenPort = port;
  // Held by pointer so that construction can sit inside the try block while the gateway lives on
  // after it.
  std::unique_ptr<Gateway> made;
  try {
    made = std::make_unique<Gateway>(config);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "brevanto-backend: %s\n", e.what());
    return 1;
  }
  Gateway& gateway = *made;
  // Set before the handlers are installed, so the first signal they catch already finds the
  // gateway.
  running = &gateway;
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  // A client that hangs up then causes a failed write instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  // The callback's own port hides the outer variable: the URL and the instance file carry the port
  // the gateway reports, not the one asked for.
  bool ok = gateway.run([&](int port) {
    std::string url = std::string(gateway.tls() ? "https://" : "http://") + config.listenHost + ":" + std::to_string(port);
    std::printf("brevanto-backend listening on %s\n", url.c_str());
    // stdout is block-buffered when it is a pipe; without the flush, a program waiting for this
    // line would not see it yet.
    std::fflush(stdout);
    if (!instanceFile.empty()) {
      char self[4096] = {};
      // readlink() adds no terminator, so the path's length comes from n. On failure n is -1 and
      // "bin" becomes empty.
      ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
      nlohmann::json info{{"url", url}, {"anon_key", config.anonKey}, {"port", port}, {"config", configPath},
                          {"bin", n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string()}};
      // A failure here is only reported; the server keeps running.
      if (!writePrivate(instanceFile, info.dump(2) + "\n")) {
        std::fprintf(stderr, "brevanto-backend: cannot write %s\n", instanceFile.c_str());
      }
    }
  });
  // Cleared before the gateway is destroyed at the end of this function, so a late signal cannot
  // reach a dead object.
  running = nullptr;
  if (!ok) {
    std::fprintf(stderr, "brevanto-backend: cannot listen on %s:%d\n", config.listenHost.c_str(), config.listenPort);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // sodium_init() returns 1 when the library was already set up, so only a negative result is an
  // error. It has to come before any other use of libsodium.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "brevanto-backend: libsodium failed to start\n");
    return 1;
  }
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  if (cmd == "serve") return serve(argc, argv);
  if (cmd == "init-config") return initConfig(argc, argv);
  if (cmd == "catalog-sql") return catalogSql(argc, argv);
  if (cmd == "make-tls") return makeTls(argc, argv);
  return usage();
}
