#include "stream/rtsp_auth.h"

#include <gtest/gtest.h>

#include "stream/md5.h"
#include "stream/rtsp_session.h"
#include "stream/test_session_run.h"
#include "stream/test_standard_server.h"

namespace {

TEST(Md5, KnownDigestsAcrossBlockBoundaries) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"),
            "9e107d9d372bb6826bd81d3542a419d6");
  // 80 bytes: a whole block, then a tail that needs a second padding block.
  EXPECT_EQ(
      Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
      "57edf4a22be3c955ac49da2e2107b67a");
  EXPECT_EQ(Md5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(Md5Hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(RtspAuth, Base64OfEveryTailLength) {
  EXPECT_EQ(Base64("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(Base64("ab"), "YWI=");
  EXPECT_EQ(Base64("abc"), "YWJj");
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("\xff\xfe"), "//4=");
}

TEST(RtspAuth, CredentialsLeaveTheUrl) {
  std::string bare;
  Credentials who;
  ASSERT_TRUE(SplitUrlCredentials("rtsp://admin:p%40ss:w@10.0.0.9:8554/live/1", &bare, &who));
  EXPECT_EQ(bare, "rtsp://10.0.0.9:8554/live/1");
  EXPECT_EQ(who.user, "admin");
  EXPECT_EQ(who.password, "p@ss:w");
  ASSERT_TRUE(SplitUrlCredentials("rtsp://viewer@cam/a", &bare, &who));
  EXPECT_EQ(bare, "rtsp://cam/a");
  EXPECT_EQ(who.user, "viewer");
  EXPECT_EQ(who.password, "");
  // An "@" in the path is no credential; the DVR's URLs pass through untouched.
  ASSERT_TRUE(SplitUrlCredentials("rtsp://10.0.0.9/x@y", &bare, &who));
  EXPECT_EQ(bare, "rtsp://10.0.0.9/x@y");
  EXPECT_FALSE(who.Present());
  // A decoded line break would end the Authorization header early.
  EXPECT_FALSE(SplitUrlCredentials("rtsp://a:b%0d%0aX:1@cam/", &bare, &who));
  EXPECT_FALSE(SplitUrlCredentials("rtsp://cam/a\r\nX: 1", &bare, &who));
}

TEST(RtspAuth, DigestIsPreferredAndParsedWithQuotes) {
  auto challenge = ParseAuthChallenge(
      "RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nWWW-Authenticate: Basic realm=\"b\"\r\n"
      "www-authenticate: Digest realm=\"say \\\"hi\\\", ok\", nonce=abc123, stale=TRUE, "
      "qop=\"auth-int, auth\", algorithm=MD5-sess, opaque=\"o\"\r\n\r\n");
  ASSERT_TRUE(challenge);
  EXPECT_EQ(challenge->scheme, AuthChallenge::Scheme::kDigest);
  EXPECT_EQ(challenge->realm, "say \"hi\", ok");
  EXPECT_EQ(challenge->nonce, "abc123");
  EXPECT_EQ(challenge->opaque, "o");
  EXPECT_TRUE(challenge->stale);
  EXPECT_TRUE(challenge->qopAuth);
  EXPECT_TRUE(challenge->sessionHash);
}

TEST(RtspAuth, UnanswerableChallengesFallBackOrFail) {
  auto basic = ParseAuthChallenge(
      "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256\r\n"
      "WWW-Authenticate: Digest realm=\"r\"\r\nWWW-Authenticate: Basic realm=\"cam\"\r\n");
  ASSERT_TRUE(basic);
  EXPECT_EQ(basic->scheme, AuthChallenge::Scheme::kBasic);
  EXPECT_EQ(basic->realm, "cam");
  EXPECT_FALSE(ParseAuthChallenge("WWW-Authenticate: Negotiate abc\r\n"));
  EXPECT_FALSE(ParseAuthChallenge("WWW-Authenticate: Digest realm=\"unclosed, nonce=x"));
  EXPECT_FALSE(ParseAuthChallenge("X-WWW-Authenticate: Basic realm=x\r\n"));
  EXPECT_FALSE(ParseAuthChallenge(""));
}

// The worked example of RFC 2617, section 3.5.
TEST(RtspAuth, DigestResponseMatchesTheWorkedExample) {
  AuthChallenge challenge;
  challenge.scheme = AuthChallenge::Scheme::kDigest;
  challenge.realm = "testrealm@host.com";
  challenge.nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
  challenge.opaque = "5ccc069c403ebaf9f0171e9517f40e41";
  challenge.qopAuth = true;
  std::string line = AuthorizationLine(challenge, {"Mufasa", "Circle Of Life"}, "GET",
                                       "/dir/index.html", 1, "0a4f113b");
  EXPECT_NE(line.find("response=\"6629fae49393a05397450978507c4ef1\""), std::string::npos);
  EXPECT_NE(line.find("nc=00000001, cnonce=\"0a4f113b\""), std::string::npos);
  EXPECT_EQ(line.rfind("Authorization: Digest username=\"Mufasa\"", 0), 0u);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  challenge.scheme = AuthChallenge::Scheme::kBasic;
  EXPECT_EQ(AuthorizationLine(challenge, {"Aladdin", "open sesame"}, "GET", "/", 1, ""),
            "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n");
}

constexpr int kOpenMs = 10000;

class AuthSessionTest : public testing::Test {
 protected:
  // Runs the session on the server's URL with `userinfo` ("user:password@") in it, until it
  // plays (`opens`) or its open fails.
  std::string Run(const std::string& scheme, const std::string& userinfo, bool opens = true) {
    StandardServer::Settings settings;
    settings.absoluteControl = false;
    settings.strictSession = false;
    settings.strictPlayUrl = false;
    settings.authScheme = scheme;
    server_ = std::make_unique<StandardServer>(settings);
    std::string url = server_->Url();
    url.insert(7, userinfo);
    testing::internal::CaptureStdout();
    run_.Start(url);
    if (!opens) code_ = run_.Wait(kOpenMs);
    opened_ = WaitVideoPlayout(opens ? kOpenMs : 0);
    if (opens) code_ = run_.Stop();
    return testing::internal::GetCapturedStdout();
  }

  std::unique_ptr<StandardServer> server_;
  SessionRun run_;
  bool opened_ = false;
  DWORD code_ = 0;
};

TEST_F(AuthSessionTest, DigestWithTheRightCredentialsPlays) {
  std::string output = Run("Digest", "admin:s3cr3t-Pw@");
  ASSERT_TRUE(opened_) << output;
  auto requests = server_->Server().Requests();
  ASSERT_EQ(requests.size(), 6u);  // DESCRIBE twice, two SETUPs, PLAY, TEARDOWN
  EXPECT_EQ(RequestHeader(requests[0], "Authorization"), "");
  EXPECT_EQ(RequestTarget(requests[0]), server_->Url());
  for (size_t i = 1; i < requests.size(); ++i)
    EXPECT_EQ(RequestHeader(requests[i], "Authorization").rfind("Digest ", 0), 0u) << i;
  EXPECT_NE(RequestHeader(requests[5], "Authorization").find("nc=00000005"), std::string::npos);
  EXPECT_NE(output.find(server_->Url() + " asks for Digest authentication: retrying"),
            std::string::npos);
  EXPECT_EQ(output.find("s3cr3t-Pw"), std::string::npos);
  EXPECT_EQ(output.find("Authorization"), std::string::npos);
}

TEST_F(AuthSessionTest, WrongCredentialsAreRefusedWithAClearLine) {
  std::string output = Run("Digest", "admin:guess@", false);
  EXPECT_FALSE(opened_);
  EXPECT_EQ(code_, static_cast<DWORD>(-1));
  EXPECT_EQ(server_->Server().Requests().size(), 2u);
  EXPECT_NE(output.find(server_->Url() + " refused the user name and password for user \"admin\""),
            std::string::npos);
  EXPECT_EQ(output.find("guess"), std::string::npos);

  output = Run("Basic", "", false);
  EXPECT_FALSE(opened_);
  EXPECT_EQ(server_->Server().Requests().size(), 1u);
  EXPECT_NE(output.find("asks for a user name and password; give them in the URL"),
            std::string::npos);
}

TEST_F(AuthSessionTest, BasicWithTheRightCredentialsPlays) {
  std::string output = Run("Basic", "admin:s3cr3t-Pw@");
  ASSERT_TRUE(opened_) << output;
  auto requests = server_->Server().Requests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(RequestHeader(requests[5], "Authorization"), "Basic " + Base64("admin:s3cr3t-Pw"));
  EXPECT_EQ(output.find(Base64("admin:s3cr3t-Pw")), std::string::npos);
}

}  // namespace
