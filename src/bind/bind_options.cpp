#include "bind/bind_options.h"

#include <getopt.h>

#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shown_value.h"

namespace quire::bind {

namespace {

// getopt_long's codes for the options that have no letter.
enum : int {
  kViewer = 0x100,
  kImage,
  kExtract,
  kSource,
  kFormat,
  kStore,
  kLabel,
  kMargin,
  kStrict,
  kVersion,
};

constexpr option kLongOptions[] = {
    {"viewer", required_argument, nullptr, kViewer},
    {"image", required_argument, nullptr, kImage},
    {"extract", required_argument, nullptr, kExtract},
    {"source", no_argument, nullptr, kSource},
    {"format", required_argument, nullptr, kFormat},
    {"store", required_argument, nullptr, kStore},
    {"label", required_argument, nullptr, kLabel},
    {"margin", required_argument, nullptr, kMargin},
    {"strict", no_argument, nullptr, kStrict},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The leading '-' hands back each FILE where it stands (code 1), so that
// options may follow it whatever POSIXLY_CORRECT says; ':' tells a missing
// value (':') from an unknown option ('?').
constexpr char kShortOptions[] = "-:ho:v";

// What each option that takes a value needs.
constexpr std::pair<int, std::string_view> kNeeds[] = {
    {'o', "a file name"},
    {kViewer, "a file name"},
    {kImage, "a file name"},
    {kExtract, "a file name"},
    {kLabel, "a text"},
    {kFormat, "one of source, markdown, text"},
    {kStore, "one of classic, unbounded"},
    {kMargin, "a number 0..80"},
};

constexpr int kMaxMargin = 80;

// A value from the command line as a message shows it.
std::string Shown(std::string_view value) { return base::ShownValue(value); }

// An option as messages name it: by its long name where it has one.
std::string NameOf(int code) {
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && o.val == code) return std::string("--") + o.name;
  }
  return Shown(std::string("-") + static_cast<char>(code));
}

std::string Needs(int code) {
  for (const auto& [option, needs] : kNeeds) {
    if (option == code) return NameOf(code) + " needs " + std::string(needs);
  }
  return NameOf(code) + " needs a value";
}

// Why getopt_long refused `arg` ('?'): an option it does not know, one
// whose shortened name fits more than one, or one given a value it does
// not take (optopt is then that option's code).
std::string Refused(std::string_view arg) {
  if (optopt != 0) {
    const bool known = optopt == 'h' || optopt == 'v' || optopt >= kViewer;
    if (known) return NameOf(optopt) + " takes no value (" + Shown(arg) + ")";
    return "unknown option " + Shown(std::string("-") + static_cast<char>(optopt));
  }
  if (!arg.starts_with("--")) return "unknown option " + Shown(arg);
  const std::string_view name = arg.substr(2, arg.find('=') - 2);
  std::vector<std::string> fits;
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && !name.empty() && std::string_view(o.name).starts_with(name)) {
      fits.push_back(std::string("--") + o.name);
    }
  }
  if (fits.size() < 2) return "unknown option " + Shown(arg);
  std::string message = Shown(arg) + " is ambiguous: it may be ";
  for (std::size_t i = 0; i < fits.size(); ++i) {
    message += (i == 0 ? "" : i + 1 == fits.size() ? " or " : ", ") + fits[i];
  }
  return message;
}

// Takes the value of option `code` into `o`; a message when it is no
// value the option takes.
std::optional<std::string> Take(int code, std::string_view value, Options& o) {
  std::string* file = code == 'o'        ? &o.output
                      : code == kViewer  ? &o.viewer
                      : code == kImage   ? &o.image
                      : code == kExtract ? &o.extract
                                         : nullptr;
  if (file != nullptr) {
    if (value.empty()) return NameOf(code) + " needs a file name, not an empty one";
    *file = value;
  } else if (code == kLabel) {
    o.label = std::string(value);
  } else if (code == kFormat) {
    o.format = FormatNamed(value);
    if (!o.format) return "unknown --format " + Shown(value) + ": give source, markdown or text";
  } else if (code == kStore) {
    o.store = StoreNamed(value);
    if (!o.store) return "unknown --store " + Shown(value) + ": give classic or unbounded";
  } else if (code == kMargin) {
    int margin = -1;
    const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), margin);
    if (problem != std::errc() || end != value.data() + value.size() || margin < 0 ||
        margin > kMaxMargin) {
      return Needs(kMargin) + ", not " + Shown(value);
    }
    o.margin = margin;
  }
  return std::nullopt;
}

// The FILE to bind; a message for a second one.
std::optional<std::string> TakeFile(std::string_view arg, Options& o) {
  if (arg.empty()) return "the FILE to bind needs a name, not an empty one";
  if (!o.source.empty()) {
    return "only one FILE may be given: " + Shown(o.source) + " and " + Shown(arg) + " are two";
  }
  o.source = arg;
  return std::nullopt;
}

// One option, or a FILE (code 1), as getopt_long returned it.
std::optional<std::string> TakeOption(int code, std::string_view arg, Options& o) {
  switch (code) {
    case 1: return TakeFile(optarg, o);
    case 'h': o.help = true; break;
    case kVersion: o.version = true; break;
    case 'v': o.verbose = true; break;
    case kSource: o.want_source = true; break;
    case kStrict: o.strict = true; break;
    case ':': return Needs(optopt);
    case '?': return Refused(arg);
    default: return Take(code, optarg, o);
  }
  return std::nullopt;
}

}  // namespace

std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"quire-bind"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // getopt keeps its place in globals: 0 starts it afresh (glibc), and it
  // must print nothing of its own.
  optind = 0;
  opterr = 0;
  Options o;
  const int argc = static_cast<int>(words.size());
  for (;;) {
    const int code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (code == -1) break;
    // The argument just read: a long option refused is the whole of it.
    const std::string_view arg = argv[static_cast<std::size_t>(optind - 1)];
    if (auto message = TakeOption(code, arg, o)) return *message;
  }
  // What follows "--" is FILE, whatever it looks like.
  for (int i = optind; i < argc; ++i) {
    if (auto message = TakeFile(argv[static_cast<std::size_t>(i)], o)) return *message;
  }
  return o;
}

std::optional<std::string> MismatchedOptions(const Options& o) {
  const int inputs = !o.source.empty() + !o.image.empty() + !o.extract.empty();
  if (inputs == 0) return "nothing to do: give a FILE, --image or --extract";
  if (inputs > 1) return "give only one of FILE, --image and --extract";
  if (o.output.empty()) return "-o names the file to write";
  if (o.want_source && o.extract.empty()) return "--source goes with --extract";
  if (!o.extract.empty() && !o.viewer.empty()) {
    return "--viewer goes with FILE or --image, not --extract";
  }
  if (o.source.empty()) {
    const std::pair<bool, const char*> for_sources[] = {{o.format.has_value(), "--format"},
                                                        {o.store.has_value(), "--store"},
                                                        {o.label.has_value(), "--label"},
                                                        {o.margin.has_value(), "--margin"},
                                                        {o.strict, "--strict"}};
    for (const auto& [given, option] : for_sources) {
      if (given) return std::string(option) + " goes with a FILE to bind";
    }
  }
  if (o.viewer == "-" && (o.source == "-" || o.image == "-")) {
    return "only one of the files read can be standard input";
  }
  return std::nullopt;
}

}  // namespace quire::bind
