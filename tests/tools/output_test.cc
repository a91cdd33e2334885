// What the program prints: stored texts that can neither break a table nor
// act on the terminal, columns that hold long and non-ASCII texts, and one
// JSON shape with ISO 8601 times.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "program_runner.h"

namespace zrcli_test {
namespace {

using nlohmann::json;

// Each test gets its own runner, so it works in fresh temporary state and root folders. SetUp runs
// "setup --root" there before any task command, and a failed ASSERT there stops the test before
// its body.
class Output : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(runner_.Run({"setup", "--root", runner_.RootDir()}).status, 0); }

  // A non-zero status is reported with the program's standard error as the message, but standard
  // output is still returned, so the checks that follow run on whatever was printed.
  std::string Ok(const std::vector<std::string>& args) {
    ProgramResult result = runner_.Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }

  // Every task gets the same schedule: hourly from 08:00 on 01/03/2006, a Wednesday, skipping
  // weekends, 12:00 to 13:59:59 and 25/12/2006. At 11:30 that day the 12:00 and 13:00 runs fall in
  // the excluded hours, so the next run is 14:00, which is the "(in 2 h 30 min)" that
  // ColumnsHoldLongAndNonAsciiNames looks for.
  void AddTask(const std::string& name) {
    Ok({"task", "add", "--name", name, "--path", "/usr/bin/true", "--start", "01/03/2006 08:00", "--every", "1h",
        "--exclude-days", "sat,sun", "--exclude-hours", "12:00-13:59:59", "--holiday", "25/12/2006"});
  }

  ProgramRunner runner_;
};

// Columns on screen: UTF-8 sequences count once, and the CJK ideographs
// (lead bytes 0xE4 to 0xE9) twice.
size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    // Continuation bytes (10xxxxxx) add nothing, so each sequence counts by its lead byte. For
    // example, "été" is 5 bytes and 3 columns, and the third name of
    // ColumnsHoldLongAndNonAsciiNames is 15 bytes with five lead bytes in range, so 10 columns.
    columns += (byte & 0xC0) == 0x80 ? 0 : (byte >= 0xE4 && byte <= 0xE9 ? 2 : 1);
  }
  return columns;
}

TEST_F(Output, ControlCharactersAreEscapedAndUtf8IsShownAlikeInTextAndJson) {
  AddTask("caf\xc3\xa9 \x1b[31mred\nline");
  // The list and the show output are joined into one text. The escaped name must appear in at
  // least one of them, and a raw escape byte in either fails the check.
  const std::string list = Ok({"task", "list"}) + Ok({"task", "show", "1"});
  // In the text forms the escape byte and the newline are printed as the characters "\x1b" and
  // "\n", while é keeps its UTF-8 bytes.
  EXPECT_NE(list.find("caf\xc3\xa9 \\x1b[31mred\\nline"), std::string::npos) << list;
  EXPECT_EQ(list.find('\x1b'), std::string::npos);
  const std::string shown = Ok({"task", "show", "1", "--json"});
  EXPECT_EQ(json::parse(shown)["name"], "caf\xc3\xa9 \x1b[31mred\nline");
  // Read as Latin-1 and encoded again, the lead byte 0xC3 of é would become 0xC3 0x83, so finding
  // that pair means the name was encoded twice.
  EXPECT_EQ(shown.find("\xc3\x83"), std::string::npos) << "encoded twice: " << shown;
}

TEST_F(Output, ColumnsHoldLongAndNonAsciiNames) {
  AddTask(std::string(40, 'L'));
  AddTask("\xc3\xa9t\xc3\xa9");
  AddTask("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe5\x90\x8d\xe5\x89\x8d");
  std::istringstream lines(Ok({"task", "list", "--now", "01/03/2006 11:30"}));
  std::string line;
  std::vector<size_t> active_columns;
  while (std::getline(lines, line)) {
    // The first line is the header, found by its ACTIVE title; every later row must show "yes"
    // there. The screen column where that word starts is recorded for each line.
    size_t at = line.find(active_columns.empty() ? "ACTIVE" : "yes");
    ASSERT_NE(at, std::string::npos) << line;
    active_columns.push_back(Columns(line.substr(0, at)));
    // The header must not hold the next-run text and every task row must, so "not found" has to
    // differ from "past the header".
    EXPECT_NE(line.find("(in 2 h 30 min)") == std::string::npos, active_columns.size() > 1) << line;
  }
  // A header and exactly the three task rows.
  ASSERT_EQ(active_columns.size(), 4u);
  // The rows line up only if padding counts screen columns, not bytes: the names are 40, 5 and 15
  // bytes but 40, 3 and 10 columns.
  for (size_t column : active_columns) EXPECT_EQ(column, active_columns[0]);
}

TEST_F(Output, TheReadableDumpDecodesRecordsAndShowsSeparators) {
  AddTask("Report");
  const std::string dump = Ok({"dump"});
  // The raw dump must still hold tabs and CRLF; otherwise a readable dump without them would prove
  // nothing.
  EXPECT_NE(dump.find("\t\t\tFreq\r\n"), std::string::npos) << "the dump's own form changed";
  const std::string readable = Ok({"dump", "--readable"});
  for (const char* expected : {"\n      Freq\n        (record) every 1h\n", "(record) excluded days: sat,sun",
                               "(record) excluded hours: 12:00:00-13:59:59", "25/12/2006\\xa0\n"}) {
    EXPECT_NE(readable.find(expected), std::string::npos) << expected << " in\n" << readable;
  }
  // No tab or carriage return from the raw form may survive in the readable one.
  EXPECT_EQ(readable.find_first_of("\r\t"), std::string::npos);
}

// Every member named "time" is ISO 8601 with its offset, next to "epoch";
// no text stands for "nothing".
void CheckShape(const json& value, const std::string& where) {
  // The whole string must match a date, a time and a signed offset, such as
  // 2006-03-01T08:00:00+01:00; fractional seconds or a missing offset fail.
  static const std::regex kIso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");
  if (value.is_object()) {
    if (value.contains("time")) {
      // get<std::string> throws when "time" is not a string, so such a document fails the test by
      // an exception rather than this message.
      EXPECT_TRUE(std::regex_match(value["time"].get<std::string>(), kIso)) << where << ": " << value["time"];
      EXPECT_TRUE(value.contains("epoch") && value["epoch"].is_number_integer()) << where;
    }
    // The path grows with each member, e.g. "task/start/time", so a failure names the member.
    for (const auto& [key, member] : value.items()) CheckShape(member, where + "/" + key);
  } else if (value.is_array()) {
    for (const json& item : value) CheckShape(item, where + "[]");
  } else if (value.is_string()) {
    // A string that is exactly "none" fails wherever it appears; a longer text that contains it
    // does not.
    EXPECT_NE(value.get<std::string>(), "none") << where;
  }
}

TEST_F(Output, JsonHasOneShapeWithIsoTimes) {
  AddTask("Report");
  Ok({"task", "ran", "1", "--at", "01/03/2006 11:00"});
  Ok({"scheduler", "set", "--holiday", "2027-01-01"});
  struct JsonCase {
    std::vector<std::string> args;
    std::vector<std::string> pointers;  // members the document must hold
  };
  const std::string now = "01/03/2006 11:30";
  const JsonCase cases[] = {
      {{"task", "show", "1", "--now", now},
       {"/start/time", "/frequency/text", "/exclude_days", "/exclude_hours/from", "/holidays/0", "/last_run/epoch",
        "/last_run/value", "/next_run/time", "/next_run/seconds", "/next_run/due_now"}},
      {{"task", "list", "--now", now}, {"/0/id", "/0/frequency/type", "/0/next_run/epoch"}},
      {{"next", "1", "--now", now, "--count", "2"}, {"/now/time", "/next_run/time", "/runs/1/time"}},
      {{"scheduler", "show"}, {"/holidays/0"}},
      {{"settings", "list"}, {"/MailPort"}},
  };
  for (const JsonCase& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const std::string out = Ok(args);
    // Parsing without exceptions gives a discarded value on bad text, so the assertion can print
    // the raw output.
    json document = json::parse(out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << out;
    // The command's first word becomes the root of every path CheckShape reports.
    CheckShape(document, c.args[0]);
    for (const std::string& pointer : c.pointers) {
      // A pointer such as "/holidays/0" names the first array element, and contains is true only
      // when the whole path exists.
      EXPECT_TRUE(document.contains(json::json_pointer(pointer))) << c.args[0] << " lacks " << pointer << ": " << out;
    }
  }
  json shown = json::parse(Ok({"task", "show", "1", "--json", "--now", now}));
  // The list's first entry must equal the show document member for member, so both commands print
  // one task shape.
  EXPECT_EQ(json::parse(Ok({"task", "list", "--json", "--now", now}))[0], shown);
  // The task's holidays hold only its own date; the scheduler-wide 2027-01-01 set above appears
  // only under scheduler show.
  EXPECT_EQ(shown["holidays"], json::array({"2006-12-25"}));
  EXPECT_EQ(shown["exclude_days"], json::array({"sat", "sun"}));
  EXPECT_EQ(json::parse(Ok({"scheduler", "show", "--json"}))["holidays"], json::array({"2027-01-01"}));
}

// The documents that carry no task object: the new task's number with the
// schedule stored, and the next runs of a task that has none, whose
// next_run is null at the top of the document, with its reason.
TEST_F(Output, TaskAddAndNextWithoutARunPrintTheShapesDocumented) {
  // The JSON of task add is exactly the new id and the schedule text, compared as a whole.
  const json added = json::parse(
      Ok({"task", "add", "--json", "--path", "/usr/bin/true", "--start", "01/03/2006 08:00", "--every", "1h"}));
  EXPECT_EQ(added, json({{"id", 1}, {"schedule", "every 1h, from 01/03/2006 08:00:00; excluded: none"}}));
  // The second task has no --every, and at 11:30 its 08:00 start has passed. As a result next_run
  // is null with a reason, runs is empty, and id still names task 2.
  Ok({"task", "add", "--path", "/usr/bin/true", "--start", "01/03/2006 08:00"});
  const json next = json::parse(Ok({"next", "2", "--json", "--now", "01/03/2006 11:30"}));
  EXPECT_TRUE(next["next_run"].is_null()) << next;
  EXPECT_EQ(next["next_run_reason"], "start passed");
  EXPECT_EQ(next["runs"], json::array());
  EXPECT_EQ(next["id"], 2);
}

}  // namespace
}  // namespace zrcli_test
