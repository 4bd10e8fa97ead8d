// SPDX-License-Identifier: MIT
#include "call_arguments.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace bresenham_python {

namespace {

// Edits (insertions, deletions, substitutions) from a to b.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string quoted(const std::string& name) {
    return "'" + name + "'";
}

// "'a', 'b' and 'c'".
std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + quoted(names[i]);
    }
    return text;
}

}  // namespace

void bindArguments(const char* function, const py::args& args, const py::kwargs& kwargs,
                   std::initializer_list<Parameter> parameters, py::handle* values) {
    const std::string name = function;
    std::vector<std::string> positional;
    std::vector<std::string> keywordOnly;
    for (const Parameter& parameter : parameters) {
        (parameter.keywordOnly ? keywordOnly : positional).push_back(parameter.name);
    }
    std::fill(values, values + parameters.size(), py::handle());
    if (args.size() > positional.size()) {
        std::string message = name + " takes " + std::to_string(positional.size()) +
                              " positional argument" + (positional.size() == 1 ? "" : "s") +
                              " but " + std::to_string(args.size()) + " were given";
        if (!keywordOnly.empty()) {
            message += " (" + listed(keywordOnly) + (keywordOnly.size() == 1 ? " is" : " are") +
                       " keyword-only)";
        }
        throw py::type_error(message);
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        values[i] = args[i];
    }
    for (const auto& item : kwargs) {
        const std::string keyword = py::str(item.first);
        std::size_t index = 0;
        std::size_t closest = 0;
        std::size_t distance = ~std::size_t{0};
        for (const Parameter& parameter : parameters) {
            if (keyword == parameter.name) {
                break;
            }
            // A name cut short counts as one edit: 'target' for 'target_size'.
            const std::string full = parameter.name;
            const bool shortened =
                keyword.size() >= 3 && full.compare(0, keyword.size(), keyword) == 0;
            const std::size_t edits = shortened ? 1 : editDistance(keyword, full);
            if (edits < distance) {
                distance = edits;
                closest = index;
            }
            ++index;
        }
        if (index == parameters.size()) {
            std::string message = name + " got an unexpected keyword argument " + quoted(keyword);
            const char* near = parameters.begin()[closest].name;
            if (distance <= std::max<std::size_t>(1, std::string(near).size() / 3)) {
                message += "; did you mean " + quoted(near) + "?";
            } else {
                std::vector<std::string> all = positional;
                all.insert(all.end(), keywordOnly.begin(), keywordOnly.end());
                message += "; it takes " + listed(all);
            }
            throw py::type_error(message);
        }
        if (values[index]) {
            throw py::type_error(name + " got multiple values for argument " + quoted(keyword));
        }
        values[index] = item.second;
    }
    std::vector<std::string> missing;
    std::size_t index = 0;
    for (const Parameter& parameter : parameters) {
        if (parameter.required && !values[index]) {
            missing.push_back(parameter.name);
        }
        ++index;
    }
    if (!missing.empty()) {
        throw py::type_error(name + " missing " + std::to_string(missing.size()) +
                             " required argument" + (missing.size() == 1 ? "" : "s") + ": " +
                             listed(missing));
    }
}

}  // namespace bresenham_python
