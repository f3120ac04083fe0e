// The text of a number as halvekmon writes it, in one place for every
// output: each number written in one pass (std::to_chars), whole however
// large, and reading back as the same double wherever the form allows it.
#pragma once

#include <string>

namespace halvekmon {

// The shortest text that reads back as the same double: whole numbers below
// 10^15 in plain digits ("2400", "17179869184"); others in the fewest digits
// that read back, laid out as printf's "%g" lays them out ("42.5", "0.0001",
// "1.5e-05", "1e+308"). NaN and the infinities are "NaN", "+Inf" and "-Inf",
// as Prometheus spells them.
void AppendShortestText(std::string& out, double value);
std::string ShortestText(double value);

// The shortest text that reads back as the same double in plain decimals,
// with no exponent, as plugin performance data must be ("5.284", "2400", a
// 1 and 308 more digits for 1e308); minus zero is "0".
std::string PlainText(double value);

// The value with a fixed number of decimals, as printf's "%.*f" gives it
// (with a sign in front when `sign`, as "%+.*f"), however many digits that
// takes.
std::string FixedText(double value, int decimals, bool sign = false);

}  // namespace halvekmon
