// A strict reader of the Prometheus text exposition format as node_exporter's
// textfile collector takes it, line by line: every problem it finds, so a
// test can show them all. Debian's promtool comes only with the whole
// Prometheus server, too heavy for the build machines.
#pragma once

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tarvo::test_support {

// Checks metrics text in one pass and gathers both what is wrong with it and the samples it could
// read. ReadExposition matches each line against regular expressions, passes label values through
// Unescape and IsUtf8, and remembers the families seen so far to judge order and repetition. A
// problem does not stop the pass, so one run can report several. A sample with a problem is still
// returned unless its line is malformed, so a test should look at the problems before it relies on
// the samples.
struct ExpositionSample {
  std::string name;
  std::map<std::string, std::string> labels;  // values unescaped
  double value = 0;
};

struct ExpositionReading {
  std::vector<std::string> problems;
  std::vector<ExpositionSample> samples;
};

// Reads left to right and takes each backslash together with the character after it, so an escaped
// backslash followed by n stays a backslash and an n, not a line end. A lone backslash at the end
// is kept.
inline std::string Unescape(const std::string& text) {
  std::string plain;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\\' && at + 1 < text.size()) {
      ++at;
      plain += text[at] == 'n' ? '\n' : text[at];
    } else {
      plain += text[at];
    }
  }
  return plain;
}

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF): the collector refuses a label value that is not.
inline bool IsUtf8(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const auto first = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (first < 0x80) {
      ++at;
      continue;
    }
    // C0 and C1 are left out because they could only begin overlong forms; they end in the final
    // else, as do stray continuation bytes and F5 to FF.
    if (first >= 0xC2 && first <= 0xDF) {
      length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
      length = 3;
      // Only the second byte has a narrowed range. E0 80 80 fails because 80 is below A0
      // (overlong), and ED A0 80 fails because A0 is above 9F (a surrogate).
      low = first == 0xE0 ? 0xA0 : 0x80;
      high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
      length = 4;
      low = first == 0xF0 ? 0x90 : 0x80;
      high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past it.
    if (at + length > text.size()) {
      return false;
    }
    for (size_t next = 1; next < length; ++next) {
      const auto byte = static_cast<unsigned char>(text[at + next]);
      if (byte < (next == 1 ? low : 0x80) || byte > (next == 1 ? high : 0xBF)) {
        return false;
      }
    }
    at += length;
  }
  return true;
}

inline ExpositionReading ReadExposition(const std::string& text) {
  static const std::regex kName("[a-zA-Z_:][a-zA-Z0-9_:]*");
  static const std::regex kHelp(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) ((?:[^\\\n]|\\[\\n])*))");
  static const std::regex kType(
      R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped))");
  static const std::string kLabel = R"([a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\[\\"n])*")";
  static const std::string kValue =
      R"([+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?|[+-]?Inf|NaN)";
  // Group 1 is the name, 2 the whole brace block, 3 the value and 4 the timestamp with its leading
  // space. The parts built in use non-capturing groups, so these numbers hold. A comma may follow
  // the last label, but not stand alone in the braces.
  static const std::regex kSample("([a-zA-Z_:][a-zA-Z0-9_:]*)(\\{(?:" + kLabel + "(?:," + kLabel +
                                  ")*,?)?\\})? (" + kValue + ")( -?[0-9]+)?");
  static const std::regex kOneLabel("([a-zA-Z_][a-zA-Z0-9_]*)=\"((?:[^\"\\\\\\n]|\\\\[\\\\\"n])*)\"");

  ExpositionReading reading;
  auto problem = [&reading](int line, const std::string& what) {
    reading.problems.push_back("line " + std::to_string(line) + ": " + what);
  };
  if (!text.empty() && text.back() != '\n') {
    reading.problems.push_back("the last line has no line end");
  }
  std::set<std::string> typed;
  std::set<std::string> helped;
  std::set<std::string> finished;  // families whose samples are over
  std::string current;
  std::set<std::string> label_sets;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::smatch match;
    if (line.empty()) {
      continue;
    }
    if (line.starts_with("# HELP ")) {
      if (!std::regex_match(line, match, kHelp)) {
        problem(number, "malformed HELP: " + line);
      } else if (!helped.insert(match[1]).second) {
        problem(number, "second HELP for " + match[1].str());
      }
      continue;
    }
    if (line.starts_with("# TYPE ")) {
      if (!std::regex_match(line, match, kType)) {
        problem(number, "malformed TYPE: " + line);
      } else if (!typed.insert(match[1]).second) {
        // The name is in `typed` even when TYPE comes too late, so later samples of that family
        // are not also reported as lacking one.
        problem(number, "second TYPE for " + match[1].str());
      } else if (finished.contains(match[1]) || current == match[1].str()) {
        problem(number, "TYPE after samples of " + match[1].str());
      }
      continue;
    }
    if (line.starts_with("#")) {
      continue;  // a comment
    }
    if (!std::regex_match(line, match, kSample)) {
      problem(number, "malformed sample: " + line);
      continue;
    }
    ExpositionSample sample;
    sample.name = match[1];
    if (match[4].matched) {
      problem(number, "the textfile collector refuses samples with a timestamp: " + line);
    }
    // The iterator below points into this string, so it must be a named copy that outlives the
    // loop. It is empty when the sample has no braces.
    const std::string labels = match[2];
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(labels.begin(), labels.end(), kOneLabel);
         it != std::sregex_iterator(); ++it) {
      if (!names.insert((*it)[1]).second) {
        problem(number, "label " + (*it)[1].str() + " twice");
      }
      // With a repeated label the later value replaces the earlier one.
      sample.labels[(*it)[1]] = Unescape((*it)[2]);
      if (!IsUtf8((*it)[2])) {
        problem(number, "invalid label value of " + (*it)[1].str() + ": not UTF-8");
      }
    }
    sample.value = std::stod(match[3]);
    // A new name closes the family before it. For samples a, b, a the third is reported as not
    // together; a fourth sample of a is not, because a is current again.
    if (sample.name != current) {
      if (finished.contains(sample.name)) {
        problem(number, "samples of " + sample.name + " are not together");
      }
      if (!current.empty()) {
        finished.insert(current);
      }
      current = sample.name;
      label_sets.clear();
    }
    if (!typed.contains(sample.name)) {
      problem(number, "sample of " + sample.name + " before its TYPE");
    }
    // The key is the label block as written, and the set is emptied at each change of family, so
    // equal labels under different names do not clash.
    if (!label_sets.insert(labels).second) {
      problem(number, "the same labels twice: " + line);
    }
    reading.samples.push_back(std::move(sample));
  }
  return reading;
}

}  // namespace tarvo::test_support
