/*
 * Places files in the storage directory and requests them through the public object route, first
 * by paths that must work and then by paths that must be refused. The refused ones either leave
 * the bucket or name nothing that can be served.
 */
#include "tests/backend/TestSupport.h"

#include <filesystem>

using namespace brevanto::testing;

namespace {

TEST(Storage, PublicFilesAndTraversal) {
  std::string root = backend().config()["storage_dir"];
  std::string name = "pilot-" + uniqueSuffix();
  {
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is requested.
    std::ofstream(root + "/avatars/" + name + ".png", std::ios::binary) << "\x89PNG fake";
    std::filesystem::create_directories(root + "/question-images/sub");
    std::ofstream(root + "/question-images/sub/" + name + ".webp") << "RIFF";
  }
  std::error_code ec;
  // Links a plain name inside the bucket to a file above the storage directory. With ec a failure
  // does not throw; the request then meets a missing file.
  std::filesystem::create_symlink(root + "/../backend.json", root + "/avatars/" + name + "-link.json", ec);

  Api api = backend().api();
  Reply png = api.bare("GET", "/storage/v1/object/public/avatars/" + name + ".png", "", {});
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.text, "\x89PNG fake");
  EXPECT_EQ(png.header("Content-Type"), "image/png");
  Reply webp = api.bare("GET", "/storage/v1/object/public/question-images/sub/" + name + ".webp", "", {});
  EXPECT_EQ(webp.status, 200);
  EXPECT_EQ(webp.header("Content-Type"), "image/webp");
  // %2E decodes to a dot, so an escaped path must reach the same file.
  EXPECT_EQ(api.bare("GET", "/storage/v1/object/public/avatars/" + name + "%2Epng", "", {}).status, 200);

  // %2f stands for a slash and %5c for a backslash: ..%2f..%2fbackend.json becomes
  // ../../backend.json once decoded.
  struct Case {
    std::string path;
  } refused[] = {
      {"/storage/v1/object/public/avatars/../backend.json"},
      {"/storage/v1/object/public/avatars/%2e%2e/backend.json"},
      {"/storage/v1/object/public/avatars/..%2f..%2fbackend.json"},
      {"/storage/v1/object/public/avatars/%2e%2e%2f%2e%2e%2fdb.pass"},
      {"/storage/v1/object/public/avatars//etc/passwd"},
      {"/storage/v1/object/public/avatars/%2fetc%2fpasswd"},
      {"/storage/v1/object/public/avatars/..%5c..%5cbackend.json"},
      {"/storage/v1/object/public/avatars/" + name + "-link.json"},
      {"/storage/v1/object/public/avatars/sub/"},
      {"/storage/v1/object/public/avatars/missing.png"},
      {"/storage/v1/object/public/secret/" + name + ".png"},
      {"/storage/v1/object/public/..%2f/backend.json"},
  };
  for (auto& c : refused) {
    Reply r = api.bare("GET", c.path, "", {});
    EXPECT_TRUE(r.status == 400 || r.status == 404) << c.path << " -> " << r.status;
    EXPECT_EQ(r.text.find("jwt_secret"), std::string::npos) << c.path;
  }
}

}  // namespace
