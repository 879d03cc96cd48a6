// Public storage: files served read-only from one folder per bucket.
#include "backend/gateway/Gateway.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brevanto::backend {
namespace {

namespace fs = std::filesystem;

// Goes by the last extension, in lower case, so "A.PNG" is an image/png. Unknown or missing
// extensions are sent as plain bytes.
std::string contentType(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  static const std::map<std::string, std::string> types = {
      {".png", "image/png"},   {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"}, {".webp", "image/webp"},
      {".gif", "image/gif"},   {".svg", "image/svg+xml"},   {".json", "application/json"},
      {".txt", "text/plain"}};
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

// The same answer for an unknown bucket, a missing file and a link leading outside, so a client
// cannot tell them apart.
void notFound(httplib::Response& res) {
  replyJson(res, 404, json{{"statusCode", "404"}, {"error", "not_found"}, {"message", "Object not found"}});
}

}  // namespace

void Gateway::routeStorage() {
  server_.Get(R"(/storage/v1/object/public/([^/]+)/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    std::string bucket = req.matches[1];
    std::string object = req.matches[2];  // already percent-decoded by the server
    const auto& buckets = config_.publicBuckets;
    // An empty storageDir switches public storage off. Bucket names must match the configured list
    // exactly.
    if (config_.storageDir.empty() || std::find(buckets.begin(), buckets.end(), bucket) == buckets.end()) {
      return notFound(res);
    }
    // Every segment must be a plain name: no "..", ".", empty parts,
    // backslashes or NUL, so the path cannot leave the bucket.
    fs::path rel;
    std::stringstream in(object);
    std::string seg;
    while (std::getline(in, seg, '/')) {
      if (seg.empty() || seg == "." || seg == ".." || seg.find('\\') != std::string::npos ||
          seg.find('\0') != std::string::npos) {
        return replyJson(res, 400, json{{"statusCode", "400"}, {"error", "invalid_key"}, {"message", "Invalid object path"}});
      }
      rel /= seg;
    }
    // getline yields no empty last part, so "a/" passes the loop as "a" and has to be caught here.
    if (object.back() == '/') return notFound(res);
    std::error_code ec;
    // The root is resolved as well, so that both paths are free of links when they are compared
    // below.
    fs::path root = fs::canonical(fs::path(config_.storageDir) / bucket, ec);
    if (ec) return notFound(res);
    fs::path file = fs::canonical(root / rel, ec);
    if (ec || !fs::is_regular_file(file, ec)) return notFound(res);
    // A symbolic link pointing out of the bucket is refused too.
    auto r = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // Compares whole path components, not characters: with the root /srv/img, the file /srv/img2/a
    // differs at "img2" and is refused.
    if (r.first != root.end()) return notFound(res);
    std::ifstream f(file, std::ios::binary);
    if (!f) return notFound(res);
    std::stringstream data;
    // Reads the whole file into memory before replying.
    data << f.rdbuf();
    res.status = 200;
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "public, max-age=3600");
    // The type comes from the resolved file, so a link gets the type of its target.
    res.set_content(data.str(), contentType(file).c_str());
  });
}

}  // namespace brevanto::backend
