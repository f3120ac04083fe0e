#include "tests/halvekmon/ExpositionGrammar.h"

#include <cstdlib>
#include <map>
#include <regex>
#include <set>

namespace qxtest {
namespace {

const std::regex kMetricName("[a-zA-Z_:][a-zA-Z0-9_:]*");
const std::regex kLabelName("[a-zA-Z_][a-zA-Z0-9_]*");

bool IsValue(const std::string& text) {
  if (text == "NaN" || text == "+Inf" || text == "-Inf") return true;
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// Parses `{name="value",...}` from `at`; returns the labels in a canonical
// form, or sets `problem`.
std::string ParseLabels(const std::string& line, size_t& at, std::string& problem) {
  std::set<std::string> names;
  std::map<std::string, std::string> labels;
  ++at;  // '{'
  while (at < line.size() && line[at] != '}') {
    const size_t equals = line.find('=', at);
    if (equals == std::string::npos) {
      problem = "label without '='";
      return "";
    }
    const std::string name = line.substr(at, equals - at);
    if (!std::regex_match(name, kLabelName)) problem = "bad label name '" + name + "'";
    if (!names.insert(name).second) problem = "label '" + name + "' given twice";
    at = equals + 1;
    if (at >= line.size() || line[at] != '"') {
      problem = "label value not quoted";
      return "";
    }
    std::string value;
    for (++at; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] == '\\') {
        ++at;
        if (at >= line.size() || (line[at] != '\\' && line[at] != '"' && line[at] != 'n')) {
          problem = "bad escape in a label value";
          return "";
        }
      }
      value += line[at];
    }
    if (at >= line.size()) {
      problem = "unterminated label value";
      return "";
    }
    ++at;  // closing quote
    labels[name] = value;
    if (at < line.size() && line[at] == ',') ++at;
  }
  if (at >= line.size()) {
    problem = "unterminated label set";
    return "";
  }
  ++at;  // '}'
  std::string canonical;
  for (const auto& label : labels) canonical += label.first + "=" + label.second + "\n";
  return canonical;
}

}  // namespace

std::vector<std::string> ExpositionProblems(const std::string& text) {
  std::vector<std::string> problems;
  if (!text.empty() && text.back() != '\n') problems.push_back("the last line has no line end");
  std::set<std::string> closedFamilies, typed, helped, sampled, series;
  std::string currentFamily;
  size_t number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    const auto fail = [&](const std::string& what) {
      problems.push_back("line " + std::to_string(number) + ": " + what + ": " + line);
    };
    if (line.find('\r') != std::string::npos) fail("carriage return");
    if (line.empty()) continue;
    std::string family;
    if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) {
      const bool isType = line[2] == 'T';
      const size_t space = line.find(' ', 7);
      family = line.substr(7, space == std::string::npos ? std::string::npos : space - 7);
      if (!std::regex_match(family, kMetricName)) fail("bad metric name");
      if (isType) {
        const std::string type = space == std::string::npos ? "" : line.substr(space + 1);
        if (type != "gauge" && type != "counter" && type != "untyped" && type != "summary" && type != "histogram") {
          fail("unknown type");
        }
        if (!typed.insert(family).second) fail("second TYPE line");
        if (sampled.count(family) != 0) fail("TYPE after the family's samples");
      } else if (!helped.insert(family).second) {
        fail("second HELP line");
      }
    } else if (line[0] == '#') {
      continue;
    } else {
      size_t at = 0;
      while (at < line.size() && line[at] != '{' && line[at] != ' ') ++at;
      family = line.substr(0, at);
      if (!std::regex_match(family, kMetricName)) fail("bad metric name");
      std::string problem;
      const std::string labels = at < line.size() && line[at] == '{' ? ParseLabels(line, at, problem) : "";
      if (!problem.empty()) fail(problem);
      if (at >= line.size() || line[at] != ' ') {
        fail("no value");
      } else {
        const std::string rest = line.substr(at + 1);
        const size_t space = rest.find(' ');
        if (!IsValue(rest.substr(0, space))) fail("bad value");
        if (space != std::string::npos && !IsValue(rest.substr(space + 1))) fail("bad time stamp");
      }
      if (!series.insert(family + "\n" + labels).second) fail("series given twice");
      sampled.insert(family);
    }
    if (family != currentFamily) {
      if (closedFamilies.count(family) != 0) fail("family '" + family + "' not kept together");
      if (!currentFamily.empty()) closedFamilies.insert(currentFamily);
      currentFamily = family;
    }
  }
  return problems;
}

}  // namespace qxtest
