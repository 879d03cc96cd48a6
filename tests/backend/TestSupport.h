/*
 * Creates accounts over the backend's HTTP API for tests to act as. Signing up, or asking for a
 * guest and then signing in with its credentials, yields a session reply, which adopt turns into
 * an Account whose Api sends that user's token. Each Api is taken by value, so the caller's own
 * keeps its token.
 */
#pragma once
#include "tests/backend/support/BackendInstance.h"

#include <gtest/gtest.h>

namespace brevanto::testing {

inline BackendInstance& backend() { return BackendInstance::shared(); }

struct Account {
  std::string id, email, password, refresh;
  Api api;  // carries the account's access token
};

inline Account adopt(Api base, const json& session, std::string email, std::string password) {
  Account a{session["user"]["id"], std::move(email), std::move(password), session["refresh_token"], base};
  a.api.token = session["access_token"];
  return a;
}

inline Account signUp(Api base = backend().api()) {
  std::string email = "pilot-" + uniqueSuffix() + "@example.com";
  std::string password = "pw-" + uniqueSuffix();
  Reply r = base.post("/auth/v1/signup", {{"email", email}, {"password", password}, {"data", {{"name", "Test"}}}});
  EXPECT_EQ(r.status, 200) << r.text;
  // The EXPECT above only records the failure; throwing stops the test before adopt reads fields
  // that are not there.
  if (r.status != 200 || !r.body.contains("access_token")) throw std::runtime_error("sign-up failed: " + r.text);
  return adopt(base, r.body, email, password);
}

inline Reply passwordGrant(Api base, const std::string& email, const std::string& password) {
  base.token.clear();
  return base.post("/auth/v1/token?grant_type=password", {{"email", email}, {"password", password}});
}

inline Account guest(Api base = backend().api()) {
  // base stays untouched for the sign-in below.
  Api anon = base;
  anon.token.clear();
  Reply r = anon.post("/functions/v1/create-anon-account", {{"purpose", "community"}});
  if (r.status != 200) throw std::runtime_error("guest creation failed: " + r.text);
  std::string email = r.body["email"], password = r.body["password"];
  Reply s = passwordGrant(base, email, password);
  if (s.status != 200) throw std::runtime_error("guest sign-in failed: " + s.text);
  return adopt(base, s.body, email, password);
}

// Encoding keeps a value from breaking the query: "a&b" becomes "eq.a%26b".
inline std::string eq(const std::string& v) { return "eq." + httplib::detail::encode_query_param(v); }

}  // namespace brevanto::testing
