// Link commands, in their waiting form: none is understood yet, and the
// user hears so.
#include "app/link_command.h"

#include "ui/service_pending.h"

int (*LinkCommandRunner)(const ShortStr& command) = &RunLinkCommand;

int RunLinkCommand(const ShortStr&) {
  ShowServicePending();
  return 0;
}
