// The blanks tests run in a prefix with a printer, as a user's computer has
// one: a blank's page settings ask the default printer, and in a prefix
// without any printer that question waits on a dialog nobody closes.
#include <gtest/gtest.h>

#include "tests/reports/test_printer.h"

namespace {

class PrinterQueue : public testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(test_printer::InstallQueue()); }
};

testing::Environment* const kPrinterQueue = testing::AddGlobalTestEnvironment(new PrinterQueue);

}  // namespace
