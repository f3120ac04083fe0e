// What is wrong in a system model that is valid JSON: a value of the wrong
// type, an unknown key (a misspelled one most often) or a missing required
// key. The stand-ins still answer from such a model as well as they can, but
// a misspelled "resourceName" silently hides a part and a reading given as a
// text fails every read of it, so the person who wrote the model is told.
#pragma once

#include <string>
#include <vector>

#include "sim/common/SimModel.h"

namespace qxsim {

// Each mistake as one line "path: what is wrong", with the path inside the
// model, for example
//   components[2].resourcename: unknown key; did you mean "resourceName"?
//   smbus.buses[0].devices[1].rails["+12V"]: wrong type: expected a reading ..., found "twelve"
// Empty for a model that the stand-ins read as its author meant.
std::vector<std::string> ModelMistakes(const tJson& root);

}  // namespace qxsim
