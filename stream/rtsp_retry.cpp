#include "stream/rtsp_retry.h"

#include "platform/kernel/clock.h"
#include "stream/md5.h"
#include "stream/report.h"
#include "stream/rtsp_session.h"
#include "stream/sdp.h"

namespace {

bool NextSessionForm(RtspSession* session, const char* method, unsigned status) {
  StandardForms& forms = session->standard;
  if (forms.bareSession || session->sessionId.find(';') == std::string::npos) return false;
  forms.bareSession = true;
  Report("%s refused with %u: retrying with the Session token without its parameters\n", method,
         status);
  return true;
}

const char* SchemeName(const AuthChallenge& challenge) {
  return challenge.scheme == AuthChallenge::Scheme::kDigest ? "Digest" : "Basic";
}

}  // namespace

std::string SessionField(const RtspSession* session) {
  return session->standard.bareSession ? BareSessionToken(session->sessionId) : session->sessionId;
}
std::string AggregateTarget(const RtspSession* session) {
  return session->standard.playWithoutSlash ? session->url : session->url + "/";
}

bool NextSetupForm(RtspSession* session, const MediaSubsession& sub, unsigned status) {
  StandardForms& forms = session->standard;
  if (status == kUnsupportedTransport) {
    if (forms.interleaved) return false;
    forms.interleaved = true;
    Report("SETUP refused with 461: retrying with RTP on the RTSP connection (TCP)\n");
    return true;
  }
  if (!forms.resolvedControl) {
    std::string target = ResolveControlUrl(forms.base, sub.controlPath);
    if (target != session->url + "/" + sub.controlPath) {
      forms.resolvedControl = true;
      Report("SETUP refused with %u: retrying on the control URL %s\n", status, target.c_str());
      return true;
    }
  }
  return NextSessionForm(session, "SETUP", status);
}

bool NextPlayForm(RtspSession* session, unsigned status) {
  if (status == kUnsupportedTransport) return false;
  if (NextSessionForm(session, "PLAY", status)) return true;
  StandardForms& forms = session->standard;
  if (forms.playWithoutSlash) return false;
  forms.playWithoutSlash = true;
  Report("PLAY refused with %u: retrying on the aggregate URL without the trailing slash\n",
         status);
  return true;
}

bool AnswerChallenge(RtspSession* session, const char* reply) {
  AuthState& auth = session->auth;
  if (!auth.credentials.Present()) {
    Report(
        "%s asks for a user name and password; give them in the URL "
        "(rtsp://user:password@host/...)\n",
        session->url.c_str());
    return false;
  }
  auto challenge = ParseAuthChallenge(reply);
  if (!challenge) {
    Report("%s asks for an authentication this client does not answer (Basic or Digest MD5)\n",
           session->url.c_str());
    return false;
  }
  if (auth.challenge && !challenge->stale) {
    Report("%s refused the user name and password for user \"%s\"\n", session->url.c_str(),
           auth.credentials.user.c_str());
    return false;
  }
  Report("%s asks for %s authentication: retrying with the user name and password of the URL\n",
         session->url.c_str(), SchemeName(*challenge));
  auth.challenge = std::move(challenge);
  auth.nonceCount = 0;
  return true;
}

std::string Authorized(RtspSession* session, const std::string& request) {
  AuthState& auth = session->auth;
  size_t methodEnd = request.find(' ');
  size_t uriEnd = request.find(' ', methodEnd + 1);
  if (!auth.challenge || uriEnd == std::string::npos || request.size() < 4) return request;
  std::string method = request.substr(0, methodEnd);
  std::string uri = request.substr(methodEnd + 1, uriEnd - methodEnd - 1);
  ++auth.nonceCount;
  std::string cnonce = Md5Hex(std::to_string(GetTickCount()) + ":" +
                              std::to_string(auth.nonceCount) + ":" + auth.challenge->nonce)
                           .substr(0, 16);
  std::string line =
      AuthorizationLine(*auth.challenge, auth.credentials, method, uri, auth.nonceCount, cnonce);
  std::string text = request;
  text.insert(text.size() - 2, line);
  return text;
}
