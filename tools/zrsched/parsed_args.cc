/*
 * The constructor walks the words once, sending each to operands_ or to TakeOption. TakeOption may
 * consume the next word as the value and so moves the shared index forward. values_ maps each
 * option name given to its values in order. A flag is present with an empty list, so Has sees it
 * while Value returns nothing. Operand counts are checked only after all words are read.
 */
#include "parsed_args.h"

#include <algorithm>

#include "exit_status.h"

namespace zrcli {
namespace {

const OptionSpec* FindOption(const std::vector<OptionSpec>& options, const std::string& name) {
  auto it = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return name == o.name; });
  return it == options.end() ? nullptr : &*it;
}

// "--" alone is two characters and so is not an option here, and "-5" is an operand.
bool LooksLikeOption(const std::string& word) { return word.size() > 2 && word.compare(0, 2, "--") == 0; }

// Whether word is one of the options (as "--name" or "--name=..."): taken
// as a value it would most likely be a value forgotten before it.
bool NamesAnOption(const std::vector<OptionSpec>& options, const std::string& word) {
  if (!LooksLikeOption(word)) return false;
  // With no '=', find gives npos and substr takes the rest, so "--path=x" and "--path" both give
  // "path".
  const std::string name = word.substr(2, word.find('=') - 2);
  // "help" counts even when it is not in options.
  return name == "help" || FindOption(options, name) != nullptr;
}

}  // namespace

ParsedArgs::ParsedArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& options,
                       size_t min_operands, size_t max_operands) {
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Only the first "--" ends the options; a later one is kept as an operand.
    if (!options_ended && word == "--") {
      options_ended = true;
    } else if (!options_ended && LooksLikeOption(word)) {
      TakeOption(word.substr(2), args, i, options);
    } else {
      operands_.push_back(word);
    }
  }
  if (operands_.size() < min_operands) throw UsageError("missing operand");
  if (operands_.size() > max_operands) throw UsageError("unexpected operand '" + operands_[max_operands] + "'");
}

void ParsedArgs::TakeOption(const std::string& word, const std::vector<std::string>& args, size_t& index,
                            const std::vector<OptionSpec>& options) {
  size_t equals = word.find('=');
  std::string name = word.substr(0, equals);
  const OptionSpec* option = FindOption(options, name);
  if (option == nullptr) throw UsageError("unknown option '--" + name + "'");
  if (option->kind == OptionKind::kFlag) {
    if (equals != std::string::npos) throw UsageError("option '--" + name + "' takes no value");
    // operator[] creates the entry with no values, so a flag given twice is accepted.
    values_[name];
    return;
  }
  // kRepeated options skip this check and collect every value.
  if (option->kind == OptionKind::kValue && Has(name)) throw UsageError("option '--" + name + "' given twice");
  std::string value;
  if (equals != std::string::npos) {
    value = word.substr(equals + 1);
  } else if (index + 1 < args.size()) {
    // The next word is taken even when it starts with "--", unless it names an option.
    value = args[++index];
    if (NamesAnOption(options, value)) {
      throw UsageError("option '--" + name + "' needs a value (" + option->value_name + "), not the option '" + value +
                       "'; write --" + name + "=" + value + " for such a value");
    }
  } else {
    throw UsageError("option '--" + name + "' needs a value (" + option->value_name + ")");
  }
  values_[name].push_back(value);
}

std::optional<std::string> ParsedArgs::Value(const std::string& name) const {
  auto it = values_.find(name);
  // When several values were given, as for a repeated option, the last one is returned.
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::string ParsedArgs::Required(const std::string& name) const {
  std::optional<std::string> value = Value(name);
  if (!value) throw UsageError("option '--" + name + "' is required");
  return *value;
}

std::vector<std::string> ParsedArgs::Values(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>() : it->second;
}

}  // namespace zrcli
