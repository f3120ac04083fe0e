// A check of the Prometheus text exposition format (version 0.0.4), for the
// machines without promtool: names, labels, escapes, values, HELP and TYPE
// lines, families kept together and no series given twice.
#pragma once

#include <string>
#include <vector>

namespace qxtest {

// Every problem found, one text each; empty when the text is valid.
std::vector<std::string> ExpositionProblems(const std::string& text);

}  // namespace qxtest
