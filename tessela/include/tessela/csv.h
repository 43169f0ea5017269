#pragma once

// The text form of matrices shared by to_csv and the command-line tool.

#include "tessela/tessela.h"

#include <string>

namespace tessela {
namespace csv {

// One line per row, values joined by ",", every line ending in "\n".
// Floats in their shortest round-trip form; "nan", "inf", "-inf" otherwise.
TESSELA_EXPORT std::string format(const Eigen::MatrixXf &M);
TESSELA_EXPORT std::string format(const Eigen::MatrixXi &M);

// The shortest text that reads back as exactly this float.
TESSELA_EXPORT std::string formatValue(float value);

// Reads the text written by format (blanks around cells and "\r\n" line ends
// are allowed; empty lines are skipped). On failure returns false and sets
// errorLine (1-based, 0 when no line is to blame) and errorText.
TESSELA_EXPORT bool parse(const std::string &text, Eigen::MatrixXf &out,
                          int &errorLine, std::string &errorText);

} // namespace csv
} // namespace tessela
