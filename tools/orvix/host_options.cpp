#include "tools/orvix/host_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "stream/rtsp_auth.h"

namespace orvix {
namespace {

using std::invalid_argument;

long long Integer(const std::string& option, const std::string& text, long long low,
                  long long high) {
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE || value < low || value > high) {
    throw invalid_argument(option + " needs a whole number from " + std::to_string(low) + " to " +
                           std::to_string(high) + ", got \"" + text + "\"");
  }
  return value;
}

double Seconds(const std::string& option, const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0 || value > 86400) {
    throw invalid_argument(option + " needs seconds from 0 to 86400, got \"" + text + "\"");
  }
  return value;
}

void Size(const std::string& text, HostOptions* o) {
  size_t x = text.find('x');
  if (x == std::string::npos) throw invalid_argument("--size needs WxH, got \"" + text + "\"");
  o->width = static_cast<int>(Integer("--size width", text.substr(0, x), 320, 16384));
  o->height = static_cast<int>(Integer("--size height", text.substr(x + 1), 240, 16384));
}

// Options taking a value; the rest are flags.
bool Apply(const std::string& name, const std::string& value, HostOptions* o) {
  if (name == "--dvr") {
    if (value.empty()) throw invalid_argument("--dvr needs an address");
    o->dvrAddr = value;
  } else if (name == "--channels") {
    o->channels = static_cast<int>(Integer(name, value, 1, 8));
  } else if (name == "--preview") {
    o->preview = static_cast<int>(Integer(name, value, 0, 1));
  } else if (name == "--sip-name") {
    o->sipName = value;
  } else if (name == "--lang") {
    o->lang = value;
  } else if (name == "--default-channel") {
    o->defaultChannel = static_cast<int>(Integer(name, value, -1, 1000));
  } else if (name == "--relay-state") {
    o->relayState = Integer(name, value, 0, 0x7FFFFFFF);
  } else if (name == "--url") {
    auto [cell, url] = ParseCellUrl(name, value);
    if (o->cellUrls.count(cell)) {
      throw invalid_argument("--url gives cell " + std::to_string(cell) + " twice");
    }
    o->cellUrls[cell] = url;
  } else if (name == "--page") {
    o->pageFile = value;
  } else if (name == "--display") {
    if (value != "x11" && value != "headless" && value != "auto") {
      throw invalid_argument("--display must be x11, headless or auto, got \"" + value + "\"");
    }
    o->display = value;
  } else if (name == "--screenshot") {
    if (value.empty()) throw invalid_argument("--screenshot needs a file name");
    o->screenshot = value;
  } else if (name == "--after") {
    o->after = Seconds(name, value);
  } else if (name == "--answer") {
    o->answers = value;
  } else if (name == "--input") {
    o->inputFile = value;
  } else if (name == "--capture-dir") {
    if (value.empty()) throw invalid_argument("--capture-dir needs a directory");
    o->captureDir = value;
  } else if (name == "--size") {
    Size(value, o);
  } else if (name == "--dvrsim") {
    o->dvrsim = value;
  } else if (name == "--dvrsim-arg") {
    o->dvrsimArgs.push_back(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::pair<int, std::string> ParseCellUrl(const std::string& what, const std::string& text) {
  const std::string shown = "\"" + UrlWithoutPassword(text) + "\"";
  size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) {
    throw invalid_argument(what + " needs CELL=rtsp://..., got " + shown);
  }
  std::string number = text.substr(0, eq);
  errno = 0;
  char* end = nullptr;
  long cell = std::strtol(number.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || cell < 1 || cell > kMaxCellNumber) {
    throw invalid_argument(what + " needs a cell from 1 to " + std::to_string(kMaxCellNumber) +
                           " before '=', got " + shown);
  }
  std::string url = text.substr(eq + 1);
  std::string scheme = url.substr(0, 7);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "rtsp://" || url.size() == 7) {
    throw invalid_argument(what + " needs an rtsp:// URL after '=', got " + shown);
  }
  return {static_cast<int>(cell), "rtsp://" + url.substr(7)};
}

HostOptions ParseHostOptions(const std::vector<std::string>& args) {
  HostOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) throw invalid_argument("unexpected argument \"" + arg + "\"");
    std::string name = arg;
    std::string value;
    bool inline_value = false;
    if (size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_value = true;
    } else if (i + 1 < args.size()) {
      value = args[i + 1];
    }
    if (!inline_value && i + 1 >= args.size()) {
      HostOptions probe;
      bool known = true;
      try {
        known = Apply(name, "1", &probe);
      } catch (const invalid_argument&) {
      }
      if (!known) throw invalid_argument("unknown option " + name);
      throw invalid_argument(name + " needs a value");
    }
    if (!Apply(name, value, &o)) throw invalid_argument("unknown option " + name);
    if (!inline_value) ++i;
  }
  if (o.after && o.screenshot.empty() && *o.after == 0) {
    throw invalid_argument("--after 0 without --screenshot would end at once");
  }
  return o;
}

const char* HostUsageText() {
  return "Usage: orvix [options]\n"
         "Shows the viewer of a DVR's cameras in a window of its own. Without --dvr it starts\n"
         "the DVR simulator (dvrsim) on loopback and views that.\n"
         "\n"
         "Page properties (each overrides the --page file's value):\n"
         "  --dvr ADDRESS          the DVR's address (DvrAddr)\n"
         "  --channels N           channel count, 1-8 (DvrChnNum; default 4 without --page)\n"
         "  --preview 0|1          start every channel at once (Preview; default 1 without "
         "--page)\n"
         "  --sip-name TEXT        device name shown over the pictures (sipName)\n"
         "  --lang TEXT            \"en\" for English, anything else the second language (Lang)\n"
         "  --default-channel N    0-based channel shown alone after start, -1 for the grid\n"
         "                         (DefChShow; default -1 without --page)\n"
         "  --relay-state N        initial relay state, decimal (RelayState)\n"
         "  --page FILE            an HTML page whose <object> holds <param name=... value=...>;\n"
         "                         an <object classid=\"clsid:...\"> loads that control from the\n"
         "                         registry (register it first: regsvr32 OrviX.ocx); an\n"
         "                         <embed type=...> loads the plug-in registered for the type\n"
         "                         and runs the page's <script>\n"
         "  --url CELL=URL         show the stream of any RTSP server in grid cell CELL (1-16,\n"
         "                         the grid grows to hold it) beside the DVR's channels, e.g.\n"
         "                         --url 5=rtsp://user:password@camera/stream (repeatable; a\n"
         "                         page names them as <param name=Url value=\"5=rtsp://...\">)\n"
         "\n"
         "Display and scripting:\n"
         "  --display x11|headless where to show the window (default x11 when DISPLAY is set)\n"
         "  --size WxH             size of the window (default 874x576)\n"
         "  --screenshot FILE      write what is shown as a PNG after --after seconds, then end\n"
         "  --after SECONDS        when to take the screenshot (default 1), or, alone, when to "
         "end\n"
         "  --answer LIST          answers to message boxes in order, e.g. \"ok,cancel,yes\"\n"
         "                         (ok cancel yes no abort retry ignore default); later boxes\n"
         "                         get their default button. Without --answer and --input the\n"
         "                         x11 display shows boxes as dialogs for a person to answer\n"
         "  --input FILE           timed actions, one a line, '#' starts a comment:\n"
         "                           SECONDS move|click|dblclick|rclick X Y  (desktop point)\n"
         "                           SECONDS click|press|release ID  (a control of the top\n"
         "                             dialog or the panel, by its ID)\n"
         "                           SECONDS check ID [on|off]   SECONDS choose ID INDEX|\"TEXT\"\n"
         "                           SECONDS row|dblrow ID INDEX   SECONDS slide ID VALUE\n"
         "                           SECONDS datetime ID \"yyyy-MM-dd HH:mm:ss\"\n"
         "                           SECONDS type \"TEXT\"   SECONDS key [ctrl+|shift+|alt+]NAME\n"
         "                           SECONDS file \"PATH\"  (answers the open file or folder "
         "dialog)\n"
         "                           SECONDS screenshot FILE\n"
         "                         an action on a control that is not there fails the run\n"
         "  --capture-dir DIR      once the viewer is up, choose DIR as its capture directory,\n"
         "                         as its directory dialog does (kept for the next start)\n"
         "\n"
         "Simulator:\n"
         "  --dvrsim PATH          the simulator program (default: beside orvix, or "
         "$ORVIX_DVRSIM)\n"
         "  --dvrsim-arg ARG       one more argument for the simulator (repeatable); it is\n"
         "                         always given --audio, --port, --bind and --channels\n"
         "  --help                 show this text\n"
         "\n"
         "Ctrl-C or closing the window ends the program cleanly. Exit status: 0 done, 1 failed,\n"
         "2 bad command line or script.\n";
}

}  // namespace orvix
