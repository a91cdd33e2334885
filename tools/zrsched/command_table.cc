/*
 * Gathers every group's commands once, on the first call to AllCommands, in the fixed group order
 * below; the help lists and the completion script's case patterns follow that order.
 */
#include "command.h"

namespace zrcli {
namespace {

std::vector<Command> CollectCommands() {
  std::vector<Command> all;
  for (auto group : {SetupCommands, TaskCommands, NextCommands, SchedulerCommands, SettingsCommands, ServiceCommands,
                     QueueCommands, IdsCommands, LogCommands, DumpCommands, DemoCommands, ServiceRequestCommands}) {
    std::vector<Command> commands = group();
    all.insert(all.end(), commands.begin(), commands.end());
  }
  return all;
}

}  // namespace

const std::vector<Command>& AllCommands() {
  static const std::vector<Command> commands = CollectCommands();
  return commands;
}

}  // namespace zrcli
