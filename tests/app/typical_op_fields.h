// The control of a typical operation dialog's field, found by the field's
// name through the dialog module's binder.
#pragma once

#include "app/typical_op_binder.h"
#include "app/typical_operation_dialog.h"
#include "menu_test_support.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_module.h"

template <class Control>
Control* FieldControl(TTypicalOperationDialog& dialog, const char* name) {
  auto* binder = dynamic_cast<TTypicalOpBinder*>(GetModuleHandlerTable(dialog.Module));
  TFormFieldDescriptor* field = binder ? binder->FieldNamed(menu_test::A(name)) : nullptr;
  return field ? dynamic_cast<Control*>(GetDescriptorControl(field)) : nullptr;
}
