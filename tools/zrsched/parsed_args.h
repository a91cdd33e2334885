#pragma once

// The operands and options that one command was given, checked against the
// options it declares.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zrcli {

enum class OptionKind {
  kFlag,      // --inactive
  kValue,     // --name TEXT (given at most once)
  kRepeated,  // --holiday DATE (any number of times, in order)
};

struct OptionSpec {
  const char* name;  // without the leading "--"
  OptionKind kind;
  const char* value_name;  // shown in the help, "" for flags
  const char* help;
};

class ParsedArgs {
 public:
  // Reads args (the words after the command's own words). Options are long
  // options only ("--name VALUE" or "--name=VALUE"), so "-5" is an operand;
  // "--" ends the options. A value that names one of the options
  // ("--name --path") is refused; "--name=--path" gives it. Throws UsageError for an
  // unknown option, a missing value, an option given twice that takes one
  // value, or a wrong number of operands.
  ParsedArgs(const std::vector<std::string>& args, const std::vector<OptionSpec>& options, size_t min_operands,
             size_t max_operands);

  const std::vector<std::string>& Operands() const { return operands_; }
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  std::optional<std::string> Value(const std::string& name) const;
  std::vector<std::string> Values(const std::string& name) const;
  // The value of an option that the command cannot do without; throws
  // UsageError when it was not given.
  std::string Required(const std::string& name) const;
  bool Json() const { return Has("json"); }
  // Whether any option was given.
  bool HasOptions() const { return !values_.empty(); }

 private:
  void TakeOption(const std::string& word, const std::vector<std::string>& args, size_t& index,
                  const std::vector<OptionSpec>& options);

  std::vector<std::string> operands_;
  std::map<std::string, std::vector<std::string>> values_;
};

}  // namespace zrcli
