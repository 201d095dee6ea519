#pragma once
// Basic and Digest authentication (RFC 2617 as RTSP servers use it): credentials from the URL,
// the server's challenge from a 401 reply, and the Authorization line of a request. No I/O.
// Passwords live only in Credentials and in what AuthorizationLine returns; nothing here
// prints.

#include <optional>
#include <string>
#include <string_view>

struct Credentials {
  std::string user;
  std::string password;
  bool Present() const { return !user.empty() || !password.empty(); }
};

// "rtsp://user:pass@host..." as *bare "rtsp://host..." and the percent-decoded credentials; a
// URL without an "@" before its path is copied as it is with no credentials. False (nothing
// set) when the URL, or a credential once decoded, holds a control character: it would end a
// request's line.
bool SplitUrlCredentials(const std::string& url, std::string* bare, Credentials* credentials);

// `url` as it may be shown: "scheme://user:password@host..." without ":password" (the user
// name stays); anything else unchanged.
std::string UrlWithoutPassword(const std::string& url);

struct AuthChallenge {
  enum class Scheme { kBasic, kDigest };
  Scheme scheme = Scheme::kBasic;
  std::string realm;
  std::string nonce;
  std::string opaque;
  bool sessionHash = false;  // algorithm=MD5-sess
  bool qopAuth = false;      // qop offers "auth"
  bool stale = false;
};

// The challenge to answer among the reply's WWW-Authenticate lines (names in any case): the
// first Digest one with an MD5 algorithm, else the first Basic one; none when there is neither
// or a Digest challenge lacks its nonce.
std::optional<AuthChallenge> ParseAuthChallenge(std::string_view reply);

// "Authorization: ...\r\n" for a request of `method` on `uri`. `nonceCount` and `cnonce` are
// used when the challenge offers qop=auth.
std::string AuthorizationLine(const AuthChallenge& challenge, const Credentials& credentials,
                              const std::string& method, const std::string& uri,
                              unsigned nonceCount, const std::string& cnonce);

std::string Base64(std::string_view data);

// What a session answers challenges with: the URL's credentials and the challenge the server
// last gave, with the count of requests answered under its nonce.
struct AuthState {
  Credentials credentials;
  std::optional<AuthChallenge> challenge;
  unsigned nonceCount = 0;
};
